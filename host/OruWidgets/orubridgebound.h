#ifndef ORUBRIDGEBOUND_H
#define ORUBRIDGEBOUND_H

#include <QString>
#include <QtGlobal>

// The bound on one call of a page to the published objects.
//
// The engine copies each message a page hands its web channel transport
// whole into the host (Qt 6 parses it there once more), and Qt 5's engine
// drops a message of more than about 64 million characters without a word.
// So the page's own side of the channel refuses a longer one before the
// transport sees it: a script that runs as each top document is created,
// before any script of the document, guards the transport's send, and in
// place of the message the host learns only its length (a console line
// with a mark, which the page turns into bridgeCallRefused()). A page that
// writes such a line itself gets no more than a refusal of a call that
// never came.
namespace OruBridgeBound {

// The longest message of one call, in characters (UTF-16 units): its texts
// together, with the few dozen characters of the call's name and ids. The
// host's peak memory grows by 8 to 11 bytes for each character of a call
// (the engine's copies and parse, the slot's text, the entry line and the
// log's line), so the bound sits a little above the largest call the panel
// is made for, an image of 8 MiB handed over as a data address
// (8 388 608 characters), and a call at the bound costs the host about as
// much as that one plus the bound itself.
const qint64 maxCallChars = 8700000;

// The guard's source, run in the channel's world before the channel's
// client script.
QString guardScriptSource();

// True when a console message is the guard's notice of a refused call;
// *chars is then the length of the message that was not sent.
bool readRefusalNotice(const QString &message, qint64 *chars);

} // namespace OruBridgeBound

#endif // ORUBRIDGEBOUND_H
