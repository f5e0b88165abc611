// The bound on one call of a page to the published objects: the guard of
// the transport's send on the page's side, and the host's reading of its
// notice.
#include "orubridgebound.h"

namespace {

// What the guard writes to the console in place of a message that is too
// long; its length follows in decimal digits.
const char refusalMark[] = "\x01oru-bridge-call-refused:";

// Runs as the top document is created, before any of its own scripts. The
// engine puts its transport at qt.webChannelTransport, a plain object whose
// own send is the way into the host; it installs a new one (through that
// same property) whenever the host gives the page a channel again. So the
// guard keeps window.qt and its webChannelTransport for good (neither
// writable nor configurable), hands every transport installed there out
// only with its send replaced by a checked one that cannot be changed or
// removed, and cuts the transport off its prototype, whose constructor is
// the engine's. Everything the checked send uses was taken before the
// document's scripts ran, so a page that replaces Function.prototype.call,
// Reflect or console learns nothing of the engine's send.
const char guardSource[] = R"JS(
(function () {
    'use strict';
    var bound = %1;
    var mark = '%2';
    var define = Object.defineProperty;
    var describe = Object.getOwnPropertyDescriptor;
    var cutOff = Object.setPrototypeOf;
    var apply = Reflect.apply;
    var toText = String;
    var report = console.log;
    var reporter = console;
    var kept = describe(window, 'qt');
    if (kept && !kept.configurable)
        return;
    function guarded(transport) {
        if (transport === null || typeof transport !== 'object')
            return transport;
        var send = transport.send;
        if (typeof send !== 'function')
            return transport;
        var checked = function (data) {
            if (typeof data !== 'string')
                data = toText(data);
            if (data.length > bound) {
                apply(report, reporter, [mark + data.length]);
                return;
            }
            return apply(send, this, [data]);
        };
        try {
            cutOff(transport, null);
            define(transport, 'send', {value: checked, writable: false, enumerable: true,
                                       configurable: false});
            return transport;
        } catch (e) {
            // Not the engine's: the page's own object gets nothing of it.
            return {send: checked};
        }
    }
    var holder = typeof qt === 'object' && qt !== null ? qt : {};
    var current = guarded(holder.webChannelTransport);
    define(holder, 'webChannelTransport', {
        get: function () { return current; },
        set: function (transport) { current = guarded(transport); },
        enumerable: true,
        configurable: false
    });
    define(window, 'qt', {value: holder, writable: false, enumerable: true, configurable: false});
})();
)JS";

} // namespace

namespace OruBridgeBound {

QString guardScriptSource()
{
    // The mark's first character written as a script escape.
    return QString::fromLatin1(guardSource)
        .arg(maxCallChars)
        .arg(QLatin1String("\\x01") + QLatin1String(refusalMark + 1));
}

bool readRefusalNotice(const QString &message, qint64 *chars)
{
    const QLatin1String mark(refusalMark);
    if (!message.startsWith(mark))
        return false;
    // Only a length the guard could have written: a forged notice names
    // at most a call that never came.
    const int digits = message.size() - mark.size();
    if (digits < 1 || digits > 15 || message.at(mark.size()) == QLatin1Char('0'))
        return false;
    for (int i = mark.size(); i < message.size(); ++i) {
        const ushort c = message.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
    }
    const qint64 value = message.mid(mark.size()).toLongLong();
    if (value <= maxCallChars)
        return false;
    *chars = value;
    return true;
}

} // namespace OruBridgeBound
