#ifndef HOSTWINDOW_H
#define HOSTWINDOW_H

// The classroom host's main window.

#include "shownsignal.h"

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
    // Adds the list's queued lines now, without waiting for the batch.
    void showQueuedEvents();
    // True once the list has painted every line it was given.
    bool listPainted() const;

public slots:
    // Queued for the list's next batch, with the time it arrived.
    void addEvent(const QJsonObject &event);
    void addSummary(const QString &summary);
    // A manager signal's line, put together only when the list shows it.
    void addSignal(const ShownSignal &signal);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpControls();
    void connectControls();
    void applyPolicy();

    // One time text a second, shared by that second's lines.
    const QString &timeNow();

    std::unique_ptr<Ui::HostWindow> m_ui;
    UiLanguage *m_language;
    PanelHost *m_panelHost = nullptr;
    ReceivedEvents *m_received;
    qint64 m_timeSecond = -1;
    QString m_time;
    // Batches added to the list, and how many of them its last paint showed.
    int m_batches = 0;
    int m_paintedBatches = 0;
};

#endif // HOSTWINDOW_H
