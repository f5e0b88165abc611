#ifndef HOSTWINDOW_H
#define HOSTWINDOW_H

// The classroom host's main window.

#include <QJsonObject>
#include <QWidget>

#include <memory>

class PanelHost;
class ReceivedEvents;
class UiLanguage;

namespace Ui {
class HostWindow;
}

// The host's main window: what the host received, and the controls that
// change the classroom and drive the cloud disk panel at run time. The
// controls come from hostwindow.ui.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    HostWindow(UiLanguage *language, QWidget *parent = nullptr);
    ~HostWindow() override;

    void setPanelHost(PanelHost *panelHost);
    // Shows the current classroom state in the controls.
    void syncControls();

public slots:
    // Queued for the list's next batch, with the time it arrived.
    void addEvent(const QJsonObject &event);
    void addSummary(const QString &summary);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setUpControls();
    void connectControls();
    void applyPolicy();

    std::unique_ptr<Ui::HostWindow> m_ui;
    UiLanguage *m_language;
    PanelHost *m_panelHost = nullptr;
    ReceivedEvents *m_received;
    qint64 m_timeSecond = -1;
    QString m_time;
};

#endif // HOSTWINDOW_H
