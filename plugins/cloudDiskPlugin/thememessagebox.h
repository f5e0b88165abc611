#ifndef THEMEMESSAGEBOX_H
#define THEMEMESSAGEBOX_H

#include "clouddisklog.h"
#include "orumessagebox.h"

#include <QFlags>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// A modal box drawn in one of the host's themes. A template has no meta-object
// of its own (moc cannot read templates), so the box keeps OruMessageBox's.
// (The parameter is not called "theme": OruMessageBox::theme() would hide it.)
template<OruMessageBox::Theme boxTheme>
class ThemeMessageBox : public OruMessageBox
{
public:
    ThemeMessageBox(QWidget *parent, const QString &title, const QString &text,
                    QFlags<OruMessageBox::StandardButton> buttons,
                    OruMessageBox::StandardButton defaultButton)
        : OruMessageBox(parent, title, text, buttons, defaultButton)
    {
        initTheme(boxTheme);
        qCInfo(lcCloudDisk) << "ThemeMessageBox" << title << text;
    }

    ~ThemeMessageBox() override { }

    static OruMessageBox::StandardButton information(QWidget *parent, const QString &title,
                                                     const QString &text,
                                                     QFlags<OruMessageBox::StandardButton> buttons,
                                                     OruMessageBox::StandardButton defaultButton)
    {
        return showBox(QMessageBox::Information, parent, title, text, buttons, defaultButton);
    }

    static OruMessageBox::StandardButton warning(QWidget *parent, const QString &title,
                                                 const QString &text,
                                                 QFlags<OruMessageBox::StandardButton> buttons,
                                                 OruMessageBox::StandardButton defaultButton)
    {
        return showBox(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
    }

    // Hook for a themed box that adds to the host's look once it is built;
    // the plain themes need nothing more.
    virtual void adjustTheme() { }

private:
    static OruMessageBox::StandardButton showBox(QMessageBox::Icon icon, QWidget *parent,
                                                 const QString &title, const QString &text,
                                                 QFlags<OruMessageBox::StandardButton> buttons,
                                                 OruMessageBox::StandardButton defaultButton)
    {
        // On the heap: the parent may be deleted inside exec()'s event loop
        // (the panel dropped while the box is open), and it takes the box
        // with it. A stack box would then be deleted twice.
        QPointer<ThemeMessageBox> box = new ThemeMessageBox(parent, title, text, buttons,
                                                            defaultButton);
        box->setIcon(icon);
        qCInfo(lcCloudDisk) << "ThemeMessageBox shown" << title << text;
        const int result = box->exec();
        delete box.data();
        return static_cast<OruMessageBox::StandardButton>(result);
    }
};

#endif // THEMEMESSAGEBOX_H
