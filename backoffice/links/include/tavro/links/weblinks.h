#pragma once

// The online-marketing sites of the central service database.

#include <QString>
#include <QUrl>

namespace tavro::links {

// What a double click on a site opens: about:blank for an empty address, the web page of an
// http(s) address (a bare host name counts as http), and nothing (an empty URL) for any other
// scheme, since the address comes from outside the shop.
QUrl WebLinkUrl(const QString &address);

} // namespace tavro::links
