// What message boxes would have said, collected for the life of the object instead of shown.
#pragma once

#include "MessageBox.h"

#include <QStringList>

struct Messages
{
    Messages()
    {
        SetMessageAnswererForTest([this](const QString& text, const QString&) {
            texts << text;
            return QMessageBox::Ok;
        });
    }
    ~Messages() { SetMessageAnswererForTest({}); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    QStringList texts;
};
