// The event log's records as short lines for people, for the host window's list.
#include "eventsummary.h"

#include <QJsonArray>
#include <QStringList>

namespace EventSummary {
namespace {

const int kShownTextLength = 90;

QStringList shownItems(const QJsonValue &args)
{
    QStringList items;
    const QJsonArray array = args.toArray();
    for (const QJsonValue &item : array)
        items.append(shownValue(item));
    return items;
}

QString shownArgs(const QJsonValue &args)
{
    return signalSummary(QString(), shownItems(args));
}

} // namespace

QString shortened(const QString &text)
{
    if (text.size() <= kShownTextLength)
        return text;
    return text.left(kShownTextLength - 30) + QStringLiteral("… (%1 characters)").arg(text.size());
}

QString shownValue(const QJsonValue &value)
{
    if (value.isString())
        return shownText(value.toString());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.size() == 2 && array.at(0).isDouble() && array.at(1).isDouble())
            return shownSize(array.at(0).toInt(), array.at(1).toInt());
        return QLatin1Char('[') + shownItems(array).join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return shownNumber(value.toDouble());
    return QString();
}

QString shownText(const QString &text)
{
    return QLatin1Char('"') + shortened(text) + QLatin1Char('"');
}

QString shownNumber(double number)
{
    return QString::number(number);
}

QString shownSize(int width, int height)
{
    return QString::number(width) + QStringLiteral("×") + QString::number(height);
}

QString signalSummary(const QString &name, const QStringList &shownArgs)
{
    return name + QLatin1Char('(') + shownArgs.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString summary(const QJsonObject &event)
{
    const QString kind = event.value(QLatin1String("event")).toString();
    QString text;
    if (kind == QLatin1String("signal")) {
        text = event.value(QLatin1String("name")).toString() +
            shownArgs(event.value(QLatin1String("args")));
    } else if (kind == QLatin1String("showImage") || kind == QLatin1String("showEdb") ||
               kind == QLatin1String("pageUrl")) {
        text = QStringLiteral("%1%2").arg(kind, shownArgs(event.value(QLatin1String("args"))));
    } else if (kind == QLatin1String("box")) {
        text = QStringLiteral("box [%1] %2: %3")
                   .arg(event.value(QLatin1String("icon")).toString(),
                        event.value(QLatin1String("title")).toString(),
                        shortened(event.value(QLatin1String("text")).toString()));
    } else if (kind == QLatin1String("openUrl")) {
        text = QStringLiteral("link to the desktop: ") +
            shortened(event.value(QLatin1String("url")).toString());
    } else {
        QStringList parts;
        for (auto it = event.begin(); it != event.end(); ++it) {
            if (it.key() != QLatin1String("event"))
                parts.append(it.key() + QLatin1Char('=') + shownValue(it.value()));
        }
        text = kind + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
    }
    return text;
}

} // namespace EventSummary
