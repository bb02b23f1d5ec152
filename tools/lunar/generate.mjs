#!/usr/bin/env node
// Writes resources/lunartosolar.txt: one row per lunar day, "LLLLLLLL SSSSSSSS\n" for a
// regular month's day and "LLLLLLLLLSSSSSSSS\n" (an L between the dates) for a leap
// month's day, from lunar 1900-01-01 to the last day the calendar data covers.
//
// We walk solar days one at a time and convert each to lunar, so month lengths
// and leap months come straight from the data. The rows are then written sorted by
// lunar key, a regular row before the leap row of the same key, so that a reader can
// take the file as it is, and one that ignores the separator still keeps the regular
// row (the first row of a key). A leap month's 30th under a regular month of 29 days
// gets no row: such a reader would take it as the regular month's 30th, a day that
// month does not have. Its date is the day after the leap 29th.
//
// Usage: node generate.mjs [output-path]

import { writeFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import KoreanLunarCalendar from "korean-lunar-calendar";

const here = dirname(fileURLToPath(import.meta.url));
const outPath = resolve(process.argv[2] ?? resolve(here, "../../resources/lunartosolar.txt"));

const FIRST_LUNAR = { year: 1900, month: 1, day: 1 };

const pad = (n, w) => String(n).padStart(w, "0");
const ymd = (d) => pad(d.year, 4) + pad(d.month, 2) + pad(d.day, 2);

function fail(msg) {
  console.error(`generate: ${msg}`);
  process.exit(1);
}

const cal = new KoreanLunarCalendar();
if (!cal.setLunarDate(FIRST_LUNAR.year, FIRST_LUNAR.month, FIRST_LUNAR.day, false)) {
  fail("lunar 1900-01-01 is not covered by the calendar data");
}
const start = cal.getSolarCalendar();

// UTC dates avoid DST/timezone surprises while stepping one day at a time.
let t = Date.UTC(start.year, start.month - 1, start.day);
const DAY_MS = 86400000;

const regular = []; // [key, solar], chronological
const leap = [];
const written = new Set(); // regular keys with a row
const skipped = []; // leap-month days the regular month does not have
const check = new KoreanLunarCalendar();
for (;;) {
  const d = new Date(t);
  const solar = { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate() };
  if (!cal.setSolarDate(solar.year, solar.month, solar.day)) break; // past the data's end
  const lunar = cal.getLunarCalendar();

  // Round-trip through the other direction; a mismatch means the data or our
  // stepping is off and the table must not be written.
  if (!check.setLunarDate(lunar.year, lunar.month, lunar.day, !!lunar.intercalation)) {
    fail(`lunar ${ymd(lunar)}${lunar.intercalation ? " (leap)" : ""} rejected on round trip`);
  }
  if (ymd(check.getSolarCalendar()) !== ymd(solar)) {
    fail(`round trip mismatch at solar ${ymd(solar)}`);
  }

  t += DAY_MS;
  const key = ymd(lunar);
  if (lunar.intercalation) {
    if (!check.setLunarDate(lunar.year, lunar.month, lunar.day, false)) {
      skipped.push(key);
      continue;
    }
    // Its regular month has come before it, day by day.
    if (!written.has(key)) fail(`leap ${key} comes before its regular month`);
    leap.push([key, ymd(solar)]);
    continue;
  }
  if (written.has(key)) fail(`regular ${key} seen twice`);
  written.add(key);
  regular.push([key, ymd(solar)]);
}

if (regular.length === 0) fail("no rows produced");
// Both lists are chronological, so ascending by key; merge them, regular first on a tie.
const rows = [];
for (let r = 0, l = 0; r < regular.length || l < leap.length; ) {
  if (l === leap.length || (r < regular.length && regular[r][0] <= leap[l][0])) {
    rows.push(`${regular[r][0]} ${regular[r][1]}\n`);
    r++;
  } else {
    rows.push(`${leap[l][0]}L${leap[l][1]}\n`);
    l++;
  }
}
writeFileSync(outPath, rows.join(""), { encoding: "ascii" });
console.log(`wrote ${rows.length} rows (${leap.length} of leap months) to ${outPath}`);
console.log(`leap-month days without a regular day, not written: ${skipped.join(" ") || "none"}`);
console.log(`first: ${rows[0].trimEnd()}`);
console.log(`last:  ${rows[rows.length - 1].trimEnd()}`);
