# Deterministic word lists for the console tests, in sorted order for any locale that
# orders lower-case a-z alphabetically.
#
#   awk -v list=progress -v n=N      N candidates; pairs Xabe/Xeba where index % 97 == 13,
#                                    and at 1999 and 99999 (their partners lie on a poll
#                                    index and on the compaction index); every lookup
#                                    stops at the next entry.
#   awk -v list=expected -v n=N      the search line that a redirected run of that list
#                                    shows: every figure computed in exact integer
#                                    arithmetic (N is prime to 10, so no figure is a tie).
#   awk -v list=pairs -v n=N         the number of pairs in that list.
#   awk -v list=slow                 2000000 candidates with two vowels and no partner:
#                                    loading and sorting them takes the program a second
#                                    or more, while the search line shows 0,00%.

function prefix(g,   s, k) {
  s = ""
  for (k = 0; k < 6; k++) {
    s = substr("bcdfghklmn", g % 10 + 1, 1) s
    g = int(g / 10)
  }
  return s
}

function pair_start(o) { return o % 97 == 13 || o == 1999 || o == 99999 }

function structure(   o) {
  o = 0
  while (o < n) {
    if (pair_start(o) && o + 1 < n) {
      is_w[o] = 1; is_s[o + 1] = 1; o += 2
    } else {
      o++
    }
  }
}

function figure(processed,   v) {
  v = int((processed * 20000 + n) / (2 * n))  # hundredths, rounded half up
  return sprintf("%d.%02d%% ", int(v / 100), v % 100)
}

BEGIN {
  if (list == "progress") {
    structure()
    g = 0
    for (o = 0; o < n; o++) {
      p = prefix(g++)
      if (is_w[o]) { print p "abe"; print p "eba"; o++; continue }
      if (o % 3 == 0) print p "a"; else if (o % 3 == 1) print p "abe"; else print p "o"
    }
  } else if (list == "expected" || list == "pairs") {
    structure()
    below[0] = 0
    for (o = 0; o < n; o++) below[o + 1] = below[o] + (is_w[o] ? 1 : 0)
    if (list == "pairs") { print below[n]; exit }
    line = "Suche Wörter...0,00%"
    for (i = 0; i < n && i < 100000; i += 1000)
      line = line figure(i + is_s[i]) "(" below[i] ")"
    if (n > 100000) {  # after the compaction the index restarts behind the dropped partner
      start = 100000 + is_s[100000]
      for (j = 0; j < n - start; j += 1000) {
        o = start + j
        line = line figure(o + is_s[o]) "(" below[o] ")"
      }
    }
    print line "OK."
  } else if (list == "slow") {
    c = "bdfgklmnpr"; v = "aeiou"
    for (p = 0; p < 10000; p++) {
      pre = substr(c, int(p / 1000) + 1, 1) substr(c, int(p / 100) % 10 + 1, 1) \
            substr(c, int(p / 10) % 10 + 1, 1) substr(c, p % 10 + 1, 1)
      for (a = 1; a <= 5; a++) for (b = a + 1; b <= 5; b++)
        for (x = 0; x < 20; x++)
          print pre substr(v, a, 1) substr(c, x % 10 + 1, 1) substr(v, b, 1) \
                substr(c, int(x / 10) + 1, 1)
    }
  }
}
