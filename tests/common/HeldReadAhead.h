// A read ahead of the plan that is held on its thread, once it has read, until the test lets
// it end: what is shown and done while a large plan is still being read.
#pragma once

#include "DataMgr.h"

#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QTest>

#include <memory>

class HeldReadAhead
{
public:
    HeldReadAhead(const QString& lunarTablePath, const QString& planPath)
    {
        CPlanDisk::readAheadHoldForTest = [gate = gate] { gate->acquire(); };
        CPlanDisk::ReadAhead(lunarTablePath, planPath);
        CPlanDisk::readAheadHoldForTest = {};
    }
    // Never left held: the application's end waits for the read.
    ~HeldReadAhead() { Release(); }
    HeldReadAhead(const HeldReadAhead&) = delete;
    HeldReadAhead& operator=(const HeldReadAhead&) = delete;

    void Release()
    {
        if (!released) {
            released = true;
            gate->release();
        }
    }

private:
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    bool released = false;
};

// Waits until the read ahead under way has ended and what was to be told of it before has run
// (the event loop runs meanwhile); false when it did not end in time.
inline bool WaitForReadAheadEnd()
{
    QObject waiting;
    bool ended = false;
    CPlanDisk::WhenReadAheadEnds(&waiting, [&ended] { ended = true; });
    return QTest::qWaitFor([&ended] { return ended; });
}
