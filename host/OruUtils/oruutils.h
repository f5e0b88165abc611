#ifndef ORUUTILS_H
#define ORUUTILS_H

#include <QMessageBox>
#include <QString>

// Small helpers the host's libraries and plugins share.
class OruUtils
{
public:
    // The host's translatable title for a message box with this icon:
    // "Information", "Warning", "Question" or "Error" (context "OruUtils").
    static QString getMessageBoxTitle(QMessageBox::Icon icon);
};

#endif // ORUUTILS_H
