#ifndef ORUMESSAGEBOX_H
#define ORUMESSAGEBOX_H

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>

class QLabel;
class QHBoxLayout;
class QPushButton;

// A modal box in the host's look.
class OruMessageBox : public QDialog
{
    Q_OBJECT
public:
    enum Theme { DarkTheme = 0, LightTheme = 1 };
    Q_ENUM(Theme)

    // Numbered as in QMessageBox.
    enum StandardButton {
        NoButton = 0x00000000,
        Ok = 0x00000400,
        Save = 0x00000800,
        Yes = 0x00004000,
        No = 0x00010000,
        Cancel = 0x00400000
    };
    Q_DECLARE_FLAGS(StandardButtons, StandardButton)
    Q_FLAG(StandardButtons)

    OruMessageBox(QWidget *parent, const QString &title, const QString &text,
                  QFlags<OruMessageBox::StandardButton> buttons,
                  OruMessageBox::StandardButton defaultButton);
    ~OruMessageBox() override;

    void setIcon(QMessageBox::Icon icon);
    QMessageBox::Icon icon() const;
    QString title() const;
    QString text() const;
    StandardButtons standardButtons() const;
    StandardButton defaultButton() const;
    Theme theme() const;
    // The push button of one of the box's StandardButton flags, or null.
    QPushButton *button(StandardButton which) const;

    // Shows the box modally; returns the StandardButton that closed it
    // (NoButton when it was closed otherwise).
    int exec() override;

    // For tests and scripted hosts: called for every box that is shown.
    using ShownHandler =
        std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)>;
    static void setShownHandler(ShownHandler handler);
    // Every box closes itself as soon as it is shown, with its default
    // button, or OK when it has none.
    static void setAutoClose(bool autoClose);
    static bool autoClose();

protected:
    void initTheme(OruMessageBox::Theme theme);
    void showEvent(QShowEvent *event) override;

private:
    void addButtons();
    void finish(int button);

    QLabel *m_iconLabel;
    QLabel *m_titleLabel;
    QLabel *m_textLabel;
    QHBoxLayout *m_buttonLayout;
    QString m_title;
    QString m_text;
    StandardButtons m_buttons;
    StandardButton m_defaultButton;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    Theme m_theme = DarkTheme;
    int m_result = NoButton;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(OruMessageBox::StandardButtons)

#endif // ORUMESSAGEBOX_H
