#!/usr/bin/env node
// Sanity checks for resources/lunartosolar.txt, independent of the generator:
// row format and order, well-formed lunar months, regular and leap, whose solar days follow
// on, no regular-month key that lands in a leap month, and a few known dates.
//
// Usage: node verify.mjs [table-path]

import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const path = resolve(process.argv[2] ?? resolve(here, "../../resources/lunartosolar.txt"));
const text = readFileSync(path, "latin1");

const errors = [];
const err = (m) => { if (errors.length < 20) errors.push(m); else errors.length++; };

if (!text.endsWith("\n")) err("file does not end with LF");
if (/[^\x0aL\x20\x30-\x39]/.test(text)) err("file has bytes other than digits, space, L and LF");

const lines = text.split("\n");
lines.pop();
const ROW = /^(\d{4})(\d{2})(\d{2})([ L])(\d{4})(\d{2})(\d{2})$/;

const toUtc = (y, m, d) => {
  const t = Date.UTC(y, m - 1, d);
  const x = new Date(t);
  return x.getUTCFullYear() === y && x.getUTCMonth() === m - 1 && x.getUTCDate() === d ? t : NaN;
};

// Order: ascending lunar keys, and for one key the regular row, then at most one leap row.
// A reader that ignores the separator and keeps the first row of a key then reads exactly
// the regular rows, so every leap row needs a regular row of its key before it.
const regular = []; // { n, y, m, d, key, t }, file order
const leapByMonth = new Map(); // "yyyymm" -> rows of that leap month, file order
const regularByKey = new Map();
const leapByKey = new Map();
let prev = null;
lines.forEach((line, i) => {
  const n = i + 1;
  const r = ROW.exec(line);
  if (!r) return err(`line ${n}: bad format ${JSON.stringify(line)}`);
  const [ly, lm, ld] = r.slice(1, 4).map(Number);
  const isLeap = r[4] === "L";
  const t = toUtc(...r.slice(5, 8).map(Number));
  if (Number.isNaN(t)) err(`line ${n}: invalid solar date`);
  if (lm < 1 || lm > 12 || ld < 1 || ld > 30) err(`line ${n}: lunar date out of range`);
  const key = line.slice(0, 8);
  const row = { n, y: ly, m: lm, d: ld, key, t, leap: isLeap };

  if (prev) {
    const ordered = prev.key < key || (prev.key === key && !prev.leap && isLeap);
    if (!ordered) err(`line ${n}: ${line} is out of order after ${lines[i - 1]}`);
  }
  prev = row;

  if (isLeap) {
    if (leapByKey.has(key)) err(`line ${n}: leap key ${key} seen before`);
    if (!regularByKey.has(key)) {
      err(`line ${n}: leap row ${key} has no regular row before it`);
    }
    if (!leapByKey.has(key)) leapByKey.set(key, line.slice(9));
    const month = key.slice(0, 6);
    if (!leapByMonth.has(month)) leapByMonth.set(month, []);
    leapByMonth.get(month).push(row);
  } else {
    if (regularByKey.has(key)) err(`line ${n}: regular key ${key} seen before`);
    if (!regularByKey.has(key)) regularByKey.set(key, line.slice(9));
    regular.push(row);
  }
});

// The days in calendar order: each regular month, then its leap month if it has one. Rows
// come in month runs: a run starts at day 1 and counts up one lunar day and one solar day
// per row. A leap month's 30th whose regular month has only 29 days has no row (a reader
// that ignores the separator would take it for the regular month's 30th); that left-out day
// is the only place where the solar dates may skip, by exactly that one day.
const days = [];
for (let i = 0; i < regular.length; i++) {
  days.push(regular[i]);
  const month = regular[i].key.slice(0, 6);
  const last = i + 1 === regular.length || regular[i + 1].key.slice(0, 6) !== month;
  if (last && leapByMonth.has(month)) {
    days.push(...leapByMonth.get(month));
    leapByMonth.delete(month);
  }
}
for (const [month, rows] of leapByMonth) {
  err(`line ${rows[0].n}: leap month ${month} has no regular month`);
}

let prevT = null;
let run = null; // { y, m, leap, len, regularLen, firstLine }
let prevRun = null;
let leftOut = 0;
const leapYears = new Set();

const endRun = (atTableEnd) => {
  if (!run) return;
  // Only the table's last month may stop short: the calendar data end there.
  if (!atTableEnd && run.len !== 29 && run.len !== 30) {
    err(`line ${run.firstLine}: lunar month ${run.y}-${run.m}${run.leap ? " (leap)" : ""} has ${run.len} days`);
  }
  prevRun = run;
};

for (const row of days) {
  const { n, y: ly, m: lm, d: ld, key, t, leap } = row;
  let gapAllowed = false;
  if (run && ly === run.y && lm === run.m && leap === run.leap && ld === run.len + 1) {
    run.len++;
    if (run.leap && run.len > run.regularLen) {
      err(`line ${n}: leap key ${key} has no regular day (the regular month has ${run.regularLen} days)`);
    }
  } else if (ld !== 1) {
    err(`line ${n}: lunar ${leap ? "leap " : ""}${key} does not follow the day before it`);
    // Carry on from this row, so one fault is reported once.
    if (run) Object.assign(run, { y: ly, m: lm, leap, len: ld });
  } else {
    endRun(false);
    const p = prevRun;
    if (p) {
      const next = leap
        ? ly === p.y && lm === p.m && !p.leap
        : (ly === p.y && lm === p.m + 1) || (ly === p.y + 1 && lm === 1 && p.m === 12);
      if (!next) err(`line ${n}: lunar ${leap ? "leap " : ""}${key} does not follow month ${p.y}-${p.m}`);
      // After a 29-day leap month under a 29-day regular month, its 30th may be the
      // day that was left out.
      gapAllowed = p.leap && p.len === 29 && p.regularLen === 29;
    }
    if (leap && leapYears.has(ly)) err(`line ${n}: lunar year ${ly} has a second leap month`);
    if (leap) leapYears.add(ly);
    run = { y: ly, m: lm, leap, len: 1, regularLen: leap && p ? p.len : 0, firstLine: n };
  }

  if (prevT !== null && !Number.isNaN(t)) {
    const step = (t - prevT) / 86400000;
    if (step === 2 && gapAllowed) leftOut++;
    else if (step !== 1) err(`line ${n}: solar date is not the day after the lunar day before it`);
  }
  prevT = t;
}
endRun(true);

const expect = (what, got, want) => {
  const ok = got === want;
  console.log(`${ok ? "ok  " : "FAIL"} ${what}: ${got ?? "(missing)"}${ok ? "" : ` (want ${want ?? "none"})`}`);
  if (!ok) err(`${what}: got ${got ?? "none"}, want ${want ?? "none"}`);
};
expect("first row", lines[0], "19000101 19000131");
expect("last row", lines[lines.length - 1], "20501118 20501231");
expect("lunar 2026-01-01", regularByKey.get("20260101"), "20260217");
expect("lunar 2026-08-15", regularByKey.get("20260815"), "20260925");
expect("lunar 2025-06-01", regularByKey.get("20250601"), "20250625");
expect("lunar leap 2025-06-01", leapByKey.get("20250601"), "20250725");
expect("lunar leap 2025-06-10", leapByKey.get("20250610"), "20250803");
expect("lunar leap 2023-02-01", leapByKey.get("20230201"), "20230322");
expect("lunar leap 2020-04-01", leapByKey.get("20200401"), "20200523");
expect("lunar leap 2026-06-01 (no leap month)", leapByKey.get("20260601"), undefined);
// Regular month of 29 days, leap month of 30: no row for the 30th, of either kind.
expect("lunar 1906-04-30", regularByKey.get("19060430"), undefined);
expect("lunar leap 1906-04-30", leapByKey.get("19060430"), undefined);
expect("lunar 1906-05-01", regularByKey.get("19060501"), "19060622");

console.log(`leap months: ${leapYears.size}, leap rows: ${leapByKey.size}, leap-month days left out: ${leftOut}`);
console.log(`rows: ${lines.length}, bytes: ${Buffer.byteLength(text, "latin1")}`);
if (errors.length) {
  console.error(`${errors.length} problem(s):\n  ${errors.filter(Boolean).join("\n  ")}`);
  process.exit(1);
}
console.log("all checks passed");
