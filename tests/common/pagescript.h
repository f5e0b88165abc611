#ifndef PAGESCRIPT_H
#define PAGESCRIPT_H

// A script's result in a web page, waited for in the event loop.

#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>

namespace PageScript {

// The script's result, or an invalid QVariant if the page did not answer
// within timeoutMs. The answer may still come later; it then finds only
// what the callback shares with this call.
inline QVariant evaluate(QWebEnginePage *page, const QString &script, int timeoutMs = 20000)
{
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    page->runJavaScript(script, [result, done](const QVariant &value) {
        *result = value;
        *done = true;
    });
    if (!QTest::qWaitFor([done] { return *done; }, timeoutMs))
        return QVariant();
    return *result;
}

} // namespace PageScript

#endif // PAGESCRIPT_H
