// What the plan file's writer makes of a text, made another way: with the toolkit's own UTF-8
// encoder, for tests that hold the writer's bytes to it.
#pragma once

#include "DDayItem.h"

#include <QByteArray>
#include <QString>

// The characters XML cannot carry dropped, & < > " as entity references, tab, LF and CR as
// character references, then UTF-8.
inline QByteArray WrittenAs(const QString& text)
{
    QString escaped;
    for (const QChar c : StripXmlForbidden(text)) {
        switch (c.unicode()) {
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        case u'&': escaped += u"&amp;"; break;
        case u'"': escaped += u"&quot;"; break;
        case u'\t': escaped += u"&#9;"; break;
        case u'\n': escaped += u"&#10;"; break;
        case u'\r': escaped += u"&#13;"; break;
        default: escaped += c;
        }
    }
    return escaped.toUtf8();
}
