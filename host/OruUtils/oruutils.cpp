// The host's small shared helpers: the translated titles of message boxes.
#include "oruutils.h"

#include <QCoreApplication>

QString OruUtils::getMessageBoxTitle(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning:
        return QCoreApplication::translate("OruUtils", "Warning");
    case QMessageBox::Question:
        return QCoreApplication::translate("OruUtils", "Question");
    case QMessageBox::Critical:
        return QCoreApplication::translate("OruUtils", "Error");
    // Both icons share the title after the switch, as does a value outside the enumerators.
    // Without a default case, compilers can warn when an enumerator is not handled.
    case QMessageBox::Information:
    case QMessageBox::NoIcon:
        break;
    }
    return QCoreApplication::translate("OruUtils", "Information");
}
