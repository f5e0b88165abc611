#ifndef PAGEUNREACHABLENOTICE_H
#define PAGEUNREACHABLENOTICE_H

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// Covers a cloud disk page that the web engine could not load: the disk's
// title, what went wrong in the panel's own words and look, the engine's
// error text, and a button to try again. The engine's error document stays
// in the view underneath. It follows its parent's size.
class PageUnreachableNotice : public QWidget
{
    Q_OBJECT
public:
    explicit PageUnreachableNotice(QWidget *page);

    void setTitle(const QString &title);
    QString title() const;
    // Shows the notice over the whole page with the engine's text for it.
    void showFailure(const QString &engineError);
    QString engineError() const;

signals:
    void retryClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateIcon();

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
    QLabel *m_error;
    QPushButton *m_retry;
};

#endif // PAGEUNREACHABLENOTICE_H
