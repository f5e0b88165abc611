#ifndef ORUDESKTOPHANDOFFS_H
#define ORUDESKTOPHANDOFFS_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

// How often the pages of one application may start the desktop's browser,
// whichever view, link, window or bridge call asks: one record for all of
// them, kept by the application object. At most one hand-off a second; one
// that follows no click or key press of the user in a view within the last
// two seconds is one of at most three a minute.
class OruDesktopHandOffs : public QObject
{
    Q_OBJECT
public:
    static const int spacingMs = 1000;
    static const int userInputWindowMs = 2000;
    static const int unaskedPerMinute = 3;
    static const int unaskedWindowMs = 60000;

    // The application's record, made on first use.
    static OruDesktopHandOffs *forApplication();

    // The user clicked or typed in one of the application's views.
    void noteUserInput();
    // True when the user clicked or typed within the last ms milliseconds.
    bool userActedWithin(int ms) const;

    // True when a hand-off may go now, which is then counted; otherwise false
    // with the reason in why.
    bool take(QString *why);
    // Starts afresh, as if nothing had been handed off and nothing typed.
    void forget();

private:
    explicit OruDesktopHandOffs(QObject *parent);
    qint64 now() const;

    QElapsedTimer m_clock;
    qint64 m_lastHandOff = -1;
    qint64 m_lastUserInput = -1;
    QVector<qint64> m_unasked;
};

#endif // ORUDESKTOPHANDOFFS_H
