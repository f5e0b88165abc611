#ifndef WAITINGSPINNERWIDGET_H
#define WAITINGSPINNERWIDGET_H

#include <QColor>
#include <QString>
#include <QWidget>

class QTimer;

// A busy indicator: a ring of lines whose brightness turns around, with an
// optional text under it.
class WaitingSpinnerWidget : public QWidget
{
    Q_OBJECT
public:
    // centerOnParent: keep the spinner centred over its parent.
    // disableParentWhenSpinning: the parent takes no input while it spins.
    explicit WaitingSpinnerWidget(QWidget *parent = nullptr, bool centerOnParent = true,
                                  bool disableParentWhenSpinning = true);
    ~WaitingSpinnerWidget() override;

    void setInnerRadius(int radius);
    void setLineLength(int length);
    void setLineWidth(int width);
    void setBorderRaius(double radius);
    void setOpacity(double opacity);
    // textOnRight: the text stands right of the ring instead of under it.
    void setText(const QString &text, bool textOnRight);
    void setColor(const QColor &color);

    int innerRadius() const;
    int lineLength() const;
    int lineWidth() const;
    double borderRadius() const;
    double opacity() const;
    QString text() const;
    bool isSpinning() const;

    QSize sizeHint() const override;

public slots:
    void start();
    void stop();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rotate();
    QSize ringSize() const;
    void updateGeometryFromParent();

    QTimer *m_timer;
    QColor m_color;
    QString m_text;
    bool m_textOnRight = false;
    bool m_centerOnParent;
    bool m_disableParentWhenSpinning;
    bool m_spinning = false;
    int m_innerRadius = 10;
    int m_lineLength = 10;
    int m_lineWidth = 2;
    int m_numberOfLines = 12;
    int m_currentCounter = 0;
    double m_borderRadius = 2.0;
    double m_opacity = 1.0;
};

#endif // WAITINGSPINNERWIDGET_H
