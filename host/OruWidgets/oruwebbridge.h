#ifndef ORUWEBBRIDGE_H
#define ORUWEBBRIDGE_H

#include <QObject>
#include <QPointer>

class OruWebView;

// Base of the objects that a view publishes to its pages' scripts.
class OruWebBridge : public QObject
{
    Q_OBJECT
public:
    OruWebBridge(OruWebView *view, QObject *parent);
    ~OruWebBridge() override;

    OruWebView *webView() const;

private:
    QPointer<OruWebView> m_view;
};

#endif // ORUWEBBRIDGE_H
