#!/usr/bin/env node
// Sanity checks for resources/lunartosolar.txt, independent of the generator:
// row format, well-formed lunar months whose solar days follow on, no regular-month key
// that lands in a leap month, and a few known dates.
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
if (/[^\x0a\x20\x30-\x39]/.test(text)) err("file has bytes other than digits, space and LF");

const lines = text.split("\n");
lines.pop();
const ROW = /^(\d{4})(\d{2})(\d{2}) (\d{4})(\d{2})(\d{2})$/;

const toUtc = (y, m, d) => {
  const t = Date.UTC(y, m - 1, d);
  const x = new Date(t);
  return x.getUTCFullYear() === y && x.getUTCMonth() === m - 1 && x.getUTCDate() === d ? t : NaN;
};

// Rows come in month runs: a run starts at day 1 and counts up one lunar day and one
// solar day per row. A run with the lunar month of the run before it is that month's
// leap month. Leap rows reuse the regular month's keys, so a leap day the regular month
// does not have (a leap 30th after a regular 29th) must have no row at all: its key
// would be the first, and a lookup of that day would land in the leap month. That left-out
// day is the only place where the solar dates may skip, by exactly that one day.
const firstByKey = new Map();
const allByKey = new Map();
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

lines.forEach((line, i) => {
  const n = i + 1;
  const r = ROW.exec(line);
  if (!r) return err(`line ${n}: bad format ${JSON.stringify(line)}`);
  const [ly, lm, ld, sy, sm, sd] = r.slice(1).map(Number);
  const t = toUtc(sy, sm, sd);
  if (Number.isNaN(t)) err(`line ${n}: invalid solar date`);
  if (lm < 1 || lm > 12 || ld < 1 || ld > 30) err(`line ${n}: lunar date out of range`);
  const key = line.slice(0, 8);

  let gapAllowed = false;
  if (run && ly === run.y && lm === run.m && ld === run.len + 1) {
    run.len++;
    if (run.leap && run.len > run.regularLen) {
      err(`line ${n}: regular key ${key} maps into a leap month (the regular month has ${run.regularLen} days)`);
    }
  } else if (ld !== 1) {
    err(`line ${n}: lunar ${key} does not follow ${i ? lines[i - 1].slice(0, 8) : "the start"}`);
    // Carry on from this row, so one fault is reported once.
    if (run) Object.assign(run, { y: ly, m: lm, len: ld });
  } else {
    endRun(false);
    const p = prevRun;
    const leap = !!p && ly === p.y && lm === p.m;
    if (p) {
      const next = (ly === p.y && lm === p.m + 1) || (ly === p.y + 1 && lm === 1 && p.m === 12);
      if (!leap && !next) err(`line ${n}: lunar ${key} does not follow ${lines[i - 1].slice(0, 8)}`);
      // After a 29-day leap month under a 29-day regular month, its 30th may be the
      // day that was left out.
      gapAllowed = p.leap && p.len === 29 && p.regularLen === 29;
    }
    if (leap && leapYears.has(ly)) err(`line ${n}: lunar year ${ly} has a second leap month`);
    if (leap) leapYears.add(ly);
    run = { y: ly, m: lm, leap, len: 1, regularLen: leap ? p.len : 0, firstLine: n };
  }

  if (prevT !== null && !Number.isNaN(t)) {
    const step = (t - prevT) / 86400000;
    if (step === 2 && gapAllowed) leftOut++;
    else if (step !== 1) err(`line ${n}: solar date is not the day after line ${n - 1}`);
  }
  prevT = t;

  if (!run.leap && firstByKey.has(key)) err(`line ${n}: regular key ${key} seen before`);
  if (!firstByKey.has(key)) firstByKey.set(key, line.slice(9));
  if (!allByKey.has(key)) allByKey.set(key, []);
  allByKey.get(key).push(line.slice(9));
});
endRun(true);

for (const [key, v] of allByKey) if (v.length > 2) err(`key ${key} appears ${v.length} times`);

const expect = (what, got, want) => {
  const ok = got === want;
  console.log(`${ok ? "ok  " : "FAIL"} ${what}: ${got ?? "(missing)"}${ok ? "" : ` (want ${want ?? "none"})`}`);
  if (!ok) err(`${what}: got ${got ?? "none"}, want ${want ?? "none"}`);
};
expect("first row", lines[0], "19000101 19000131");
expect("last row", lines[lines.length - 1], "20501118 20501231");
expect("lunar 2026-01-01", firstByKey.get("20260101"), "20260217");
expect("lunar 2026-08-15", firstByKey.get("20260815"), "20260925");
expect("lunar 2025-06-01", firstByKey.get("20250601"), "20250625");
expect("lunar leap 2025-06-01", allByKey.get("20250601")?.[1], "20250725");
// Regular month of 29 days, leap month of 30: no row for the 30th.
expect("lunar 1906-04-30", firstByKey.get("19060430"), undefined);
expect("lunar 1906-05-01", firstByKey.get("19060501"), "19060622");

console.log(`leap-month days left out: ${leftOut}`);
console.log(`rows: ${lines.length}, bytes: ${Buffer.byteLength(text, "latin1")}`);
if (errors.length) {
  console.error(`${errors.length} problem(s):\n  ${errors.filter(Boolean).join("\n  ")}`);
  process.exit(1);
}
console.log("all checks passed");
