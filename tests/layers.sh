#!/usr/bin/env bash
# Every include points down the layers: platform, kernel, format libraries (formats/), then the
# modules, the import and export drivers and the image filters side by side. So formats/ includes
# nothing of modules/, import/ or filters/, and none of those three includes another's files, but
# for the filter host in modules/, which includes the plug-ins' interface (filters/common/fltapi.h).
# Headers are mostly included by bare name through their target's include folders, so each name is
# looked up in the tree: an include breaks the rule when every file it can name lies in a layer the
# including file may not reach. Tests' own fixtures are left out (they set up whole desks).
# Usage: tests/layers.sh [source root]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

found=$(
  {
    git ls-files -- platform kernel mstart formats modules import filters | sed 's/^/F /'
    git ls-files -- formats modules import filters | grep -E '\.(cpp|h|inc|rc)$' | grep -v '/tests/' |
      xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' | sed 's/^/I /'
  } | awk '
    function layer(p) { sub(/\/.*/, "", p); return p }
    function dir(p) { if (p !~ /\//) return ""; sub(/\/[^\/]*$/, "", p); return p }
    function norm(p,   n, a, out, i, k) {
      n = split(p, a, "/"); k = 0
      for (i = 1; i <= n; i++) {
        if (a[i] == "" || a[i] == ".") continue
        if (a[i] == "..") { if (k > 0) k--; continue }
        out[++k] = a[i]
      }
      p = ""
      for (i = 1; i <= k; i++) p = p (i > 1 ? "/" : "") out[i]
      return p
    }
    # May a file of layer a include one of layer b?
    function allowed(a, b) {
      if (a == b) return 1
      if (b == "import") return 0
      if (b == "modules") return a != "formats" && a != "filters" && a != "import"
      # The filter host in modules/ speaks the plug-ins interface.
      if (b == "filters") return a == "modules"
      return 1
    }
    $1 == "F" { have[$2] = 1; n = split($2, parts, "/"); base[parts[n]] = base[parts[n]] " " $2; next }
    $1 == "I" {
      line = substr($0, 3)
      split(line, f, ":"); file = f[1]
      name = line; sub(/^[^"]*"/, "", name); sub(/".*$/, "", name)
      from = layer(file)
      # Beside the including file, or a path from it, is what the compiler finds first.
      rel = norm(dir(file) "/" name)
      if (rel in have) { if (!allowed(from, layer(rel))) print line; next }
      # Else any file in the tree whose path ends in the name.
      n = split(name, parts, "/"); cands = base[parts[n]]
      if (cands == "") next
      m = split(cands, c, " "); ok = 0; seen = 0
      for (i = 1; i <= m; i++) {
        if (c[i] == "") continue
        s = "/" c[i]; t = "/" name
        if (substr(s, length(s) - length(t) + 1) != t) continue
        seen = 1
        if (allowed(from, layer(c[i]))) ok = 1
      }
      if (seen && !ok) print line
    }'
)
if [ -n "$found" ]; then
  echo "includes that point across or up the layers:" >&2
  echo "$found" >&2
  exit 1
fi
echo "every include points down the layers"
