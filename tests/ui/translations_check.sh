#!/usr/bin/env bash
# The English translation covers every text of the windows and the program: lupdate, run over
# the sources into a copy of the committed .ts, finds no text that is new to it, and lrelease
# finds no entry unfinished.
#   translations_check.sh <lupdate> <lrelease> <source dir>
set -euo pipefail
lupdate=$1 lrelease=$2 src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A Korean text built as a plain string escapes the translation (and data/ makes no words).
# What may: the Korean alarm-time markers, read in every language, the font's name and the
# stored value of the filter of every category.
untranslated=$(grep -nP '(QStringLiteral\(|u)"[^"]*[\x{AC00}-\x{D7A3}]' \
    "$src"/ui/*.{cpp,h} "$src"/app/*/*.{cpp,h} "$src"/app/*.cpp "$src"/data/*.{cpp,h} |
    grep -vP ':\d+:\s*(//|\*)' |
    grep -vE 'AFTERNOON = |\(\?<before>|UI_FONT_FACE = |ALL_TYPES = ' || true)
if [ -n "$untranslated" ]; then
    echo "FAIL: Korean texts outside tr():"
    echo "$untranslated"
    exit 1
fi
cp "$src/translations/wendaly_en.ts" "$work/wendaly_en.ts"
"$lupdate" -source-language ko_KR -no-obsolete -locations none -I "$src/ui" -I "$src/data" \
    "$src/ui" "$src/app" -ts "$work/wendaly_en.ts" >"$work/lupdate.txt" 2>&1
cat "$work/lupdate.txt"
grep -Eq 'Found [0-9]+ source text\(s\) \(0 new and' "$work/lupdate.txt" || {
    echo "FAIL: texts missing from translations/wendaly_en.ts (cmake --build --preset default --target update_translations, then translate them)"
    exit 1
}
"$lrelease" "$work/wendaly_en.ts" -qm "$work/wendaly_en.qm" >"$work/lrelease.txt" 2>&1
cat "$work/lrelease.txt"
grep -Eq '\([0-9]+ finished and 0 unfinished\)' "$work/lrelease.txt" || {
    echo "FAIL: unfinished entries in translations/wendaly_en.ts"
    exit 1
}
