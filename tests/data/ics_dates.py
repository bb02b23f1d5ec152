#!/usr/bin/env python3
"""Reads an iCalendar file with python3-icalendar and prints every occurrence of its events
from START to END (yyyy-mm-dd, END not included), as the calendars that read it would place
them: one JSON array a line, [uid, summary, description, categories, date, alarm], where
alarm is the first alarm's trigger in minutes from the start of the day (null without one).
Exits 77 when the parser is not installed."""
import datetime
import json
import sys

try:
    import icalendar
    import recurring_ical_events
except ImportError as missing:
    print(f"SKIP: {missing}", file=sys.stderr)
    sys.exit(77)


def main(path, start, end):
    with open(path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    first = datetime.date.fromisoformat(start)
    last = datetime.date.fromisoformat(end)
    for event in recurring_ical_events.of(calendar).between(first, last):
        day = event.decoded("DTSTART")
        alarm = None
        for valarm in event.walk("VALARM"):
            alarm = int(valarm.decoded("TRIGGER").total_seconds() // 60)
            break
        categories = event.get("CATEGORIES")
        print(json.dumps([
            str(event.get("UID")), str(event.get("SUMMARY", "")),
            str(event.get("DESCRIPTION", "")),
            ",".join(str(c) for c in categories.cats) if categories is not None else "",
            day.isoformat(), alarm], ensure_ascii=False))


if __name__ == "__main__":
    main(*sys.argv[1:4])
