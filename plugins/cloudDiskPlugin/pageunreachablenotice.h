#ifndef PAGEUNREACHABLENOTICE_H
#define PAGEUNREACHABLENOTICE_H

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// Covers a cloud disk page that could not be loaded: the disk's title, what
// happened in words a teacher reads, that the page is tried again without
// anyone's help and when, the engine's code in a small details line, and a
// button to try again at once. The engine's error document stays in the
// view underneath. It follows its parent's size.
class PageUnreachableNotice : public QWidget
{
    Q_OBJECT
public:
    explicit PageUnreachableNotice(QWidget *page);

    void setTitle(const QString &title);
    QString title() const;
    // Shows the notice over the whole page for the engine's error name
    // ("net::ERR_CONNECTION_REFUSED"), or for the server's error status
    // when httpStatus is not 0.
    void showFailure(const QString &engineError, int httpStatus = 0);
    QString engineError() const;
    int httpStatus() const;
    // The next try comes in this many milliseconds; below 0, none is
    // waiting (one is under way, or the page waits to be shown).
    void countDownTo(int milliseconds);

    // The teacher's words for an engine error name, empty for a name the
    // notice does not know.
    static QString explainedError(const QString &engineError);

signals:
    void retryClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateIcon();
    void updateTexts();
    void updateCountdown();

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
    QLabel *m_countdown;
    QLabel *m_error;
    QPushButton *m_retry;
    QString m_engineError;
    int m_httpStatus = 0;
    // Counts the seconds down to the next try while one is waiting.
    QTimer *m_tick;
    QElapsedTimer m_since;
    int m_countdownMs = -1;
};

#endif // PAGEUNREACHABLENOTICE_H
