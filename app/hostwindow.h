#ifndef HOSTWINDOW_H
#define HOSTWINDOW_H

#include <QJsonObject>
#include <QWidget>

class PanelHost;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class UiLanguage;

// The host's main window: what the host received, and the controls that
// change the classroom and drive the cloud disk panel at run time.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    HostWindow(UiLanguage *language, QWidget *parent = nullptr);

    void setPanelHost(PanelHost *panelHost);
    // Shows the current classroom state in the controls.
    void syncControls();

    // One line for the list; long texts are shortened.
    static QString summary(const QJsonObject &event);

public slots:
    void addEvent(const QJsonObject &event);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    void nameControls();
    void retranslate();
    void connectControls();
    void applyPolicy();

    UiLanguage *m_language;
    PanelHost *m_panelHost = nullptr;

    QGroupBox *m_classroomBox;
    QLabel *m_roleLabel;
    QComboBox *m_role;
    QLabel *m_schoolLabel;
    QLineEdit *m_schoolId;
    QLabel *m_typeLabel;
    QSpinBox *m_classroomType;
    QCheckBox *m_master;
    QLabel *m_policyLabel;
    QComboBox *m_policy;
    QLabel *m_languageLabel;
    QComboBox *m_languageBox;
    QLabel *m_nextOpenHint;

    QGroupBox *m_engineBox;
    QPushButton *m_breakdown;
    QPushButton *m_reconnected;
    QPushButton *m_refreshMy;
    QPushButton *m_refreshCompany;

    QGroupBox *m_panelBox;
    QPushButton *m_open;
    QPushButton *m_switchMy;
    QPushButton *m_switchCompany;
    QPushButton *m_drop;

    QLabel *m_receivedLabel;
    QListWidget *m_received;
};

#endif // HOSTWINDOW_H
