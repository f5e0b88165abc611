// The base of the objects a web view publishes to its pages' scripts.
#include "oruwebbridge.h"

#include "oruwebview.h"

OruWebBridge::OruWebBridge(OruWebView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{ }

OruWebBridge::~OruWebBridge() = default;

OruWebView *OruWebBridge::webView() const
{
    return m_view;
}
