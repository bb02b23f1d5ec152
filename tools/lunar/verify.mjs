#!/usr/bin/env node
// Sanity checks for resources/lunartosolar.txt, independent of the generator:
// row format, unbroken solar days, well-formed lunar months, and a few known dates.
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

const firstByKey = new Map();
const allByKey = new Map();
let prevT = null;
let prev = null; // { y, m, d }
lines.forEach((line, i) => {
  const n = i + 1;
  const r = ROW.exec(line);
  if (!r) return err(`line ${n}: bad format ${JSON.stringify(line)}`);
  const [ly, lm, ld, sy, sm, sd] = r.slice(1).map(Number);
  const t = toUtc(sy, sm, sd);
  if (Number.isNaN(t)) err(`line ${n}: invalid solar date`);
  if (prevT !== null && t - prevT !== 86400000) err(`line ${n}: solar date is not the day after line ${n - 1}`);
  prevT = t;

  if (lm < 1 || lm > 12 || ld < 1 || ld > 30) err(`line ${n}: lunar date out of range`);
  if (prev) {
    const nextDay = ly === prev.y && lm === prev.m && ld === prev.d + 1;
    const newMonth = ld === 1 && prev.d >= 29 &&
      ((ly === prev.y && (lm === prev.m + 1 || lm === prev.m)) || // next month, or its leap month
       (ly === prev.y + 1 && lm === 1 && prev.m === 12));
    if (!nextDay && !newMonth) err(`line ${n}: lunar ${line.slice(0, 8)} does not follow ${lines[i - 1].slice(0, 8)}`);
  }
  prev = { y: ly, m: lm, d: ld };

  const key = line.slice(0, 8);
  if (!firstByKey.has(key)) firstByKey.set(key, line.slice(9));
  if (!allByKey.has(key)) allByKey.set(key, []);
  allByKey.get(key).push(line.slice(9));
});

for (const [key, v] of allByKey) if (v.length > 2) err(`key ${key} appears ${v.length} times`);

const expect = (what, got, want) => {
  const ok = got === want;
  console.log(`${ok ? "ok  " : "FAIL"} ${what}: ${got ?? "(missing)"}${ok ? "" : ` (want ${want})`}`);
  if (!ok) err(`${what}: got ${got}, want ${want}`);
};
expect("first row", lines[0], "19000101 19000131");
expect("last row", lines[lines.length - 1], "20501118 20501231");
expect("lunar 2026-01-01", firstByKey.get("20260101"), "20260217");
expect("lunar 2026-08-15", firstByKey.get("20260815"), "20260925");
expect("lunar 2025-06-01", firstByKey.get("20250601"), "20250625");
expect("lunar leap 2025-06-01", allByKey.get("20250601")?.[1], "20250725");

console.log(`rows: ${lines.length}, bytes: ${Buffer.byteLength(text, "latin1")}`);
if (errors.length) {
  console.error(`${errors.length} problem(s):\n  ${errors.filter(Boolean).join("\n  ")}`);
  process.exit(1);
}
console.log("all checks passed");
