#ifndef CLOUDBOXWAIT_H
#define CLOUDBOXWAIT_H

#include <QObject>

class QTimer;

// Waits out the boxes that hold the pages. While any box runs its event loop
// (a page's own box, the plugin's box, any modal window) nothing can answer
// a script, so no page is judged then; this looks every 200 ms whether the
// boxes have gone and tells closed() once none runs any more.
class CloudBoxWait : public QObject
{
    Q_OBJECT
public:
    explicit CloudBoxWait(QObject *parent);

    // A box's event loop runs somewhere in the application.
    static bool boxLoopRuns();

    // Looks again from now on, and tells closed() once the boxes have gone.
    void start();
    void stop();
    bool isWaiting() const;

signals:
    void closed();

private:
    void look();

    QTimer *m_poll;
};

#endif // CLOUDBOXWAIT_H
