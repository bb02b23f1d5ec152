// The list as a screen reader reads it: a list whose items are the records' rows, each named
// with its title, count and day ("엄마 생신, 12 일, 1월 17일"), the selected one selected.
#pragma once

#include "DrawnPartsAccessible.h"

class CDDayList;

class CDDayListAccessible : public CDrawnPartsAccessible
{
public:
    explicit CDDayListAccessible(CDDayList* list);

    // Makes every CDDayList answer with this interface; once per process is enough.
    static void Install();

    int PartCount() const override;
    QString PartName(int part) const override;
    QRect PartRect(int part) const override;
    QAccessible::State PartState(int part) const override;
    void PressPart(int part) override;

private:
    CDDayList* List() const;
};
