#!/usr/bin/env bash
# The documents hold together: every folder of the tree has a README (the folders of platform/ a
# line in platform/README.md), no document keeps the marks of an unfinished merge, every link and
# every file a document names by its path from the top is there, and the package's licence is the
# one LICENSE gives, word for word. No X server.
source "$(dirname "$0")/lib.sh"
ROOT=$(cd "$E2E_HERE/../.." && pwd)
BUILD=$(dirname "$MERRY_BIN")
cd "$ROOT"
git rev-parse --git-dir >/dev/null 2>&1 || fail "this test reads the tracked files: run it in a git checkout"

# Folders at the top (and in platform/) that hold tracked files; docs/ is the documents itself.
folders=$(git ls-files | awk -F/ 'NF > 1 && $1 !~ /^\./ { print $1 }
  NF > 2 && $1 == "platform" { print $1 "/" $2 }' | sort -u)
for folder in $folders; do
  [ "$folder" = docs ] && continue
  [ -f "$folder/README.md" ] && continue
  if [[ "$folder" == platform/* ]] && grep -q "^- \`${folder#platform/}/\`" platform/README.md; then
    continue
  fi
  fail "the folder $folder has no README.md"
done

# An unfinished merge's marks pass every build and every test that does not read that line.
markers=$(git grep -n -I -E '^(<<<<<<<|>>>>>>>)( |$)|^=======$' -- . ':!*.png' || true)
[ -z "$markers" ] || fail "marks of an unfinished merge:"$'\n'"$markers"

# Links between the documents, their anchors, and the tracked files they name by path.
python3 - "$ROOT" <<'EOF' || fail "the documents name what is not there"
import os, re, subprocess, sys

root = sys.argv[1]
tracked = subprocess.run(["git", "ls-files"], cwd=root, capture_output=True, text=True,
                         check=True).stdout.split()
tops = {path.split("/")[0] for path in tracked if "/" in path and not path.startswith(".")}
names = {os.path.basename(path) for path in tracked}

def placeholder(part):  # FOLDER, test_NAME.sh: a word in capitals that names no file
    return part not in names and re.search(r"[A-Z]{2,}", part) is not None

def anchors(text):
    found = set()
    for heading in re.findall(r"^#+ (.+)$", text, re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower().replace("`", ""))
        found.add(slug.replace(" ", "-"))
    return found

faults = []
for doc in (path for path in tracked if path.endswith(".md")):
    text = open(os.path.join(root, doc), encoding="utf-8").read()
    here = os.path.dirname(doc)
    # Fenced blocks hold commands and output, not links.
    prose = re.sub(r"^```.*?^```", "", text, flags=re.M | re.S)
    for target in re.findall(r"\]\(([^)\s]+)\)", prose):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        full = os.path.normpath(os.path.join(root, here, path)) if path else os.path.join(root, doc)
        if not os.path.exists(full):
            faults.append(f"{doc}: the link {target} leads nowhere")
        elif anchor and full.endswith(".md"):
            if anchor not in anchors(open(full, encoding="utf-8").read()):
                faults.append(f"{doc}: the link {target} names no heading there")
    for named in re.findall(r"`([^`\s]+)`", prose):
        parts = named.rstrip("/").split("/")
        if len(parts) < 2 or parts[0] not in tops or "*" in named:
            continue
        if any(placeholder(part) for part in parts):
            continue
        if not os.path.exists(os.path.join(root, *parts)):
            faults.append(f"{doc}: names {named}, which is not in the tree")
for fault in faults:
    print(fault, file=sys.stderr)
sys.exit(1 if faults else 0)
EOF

# The licence: LICENSE, the package's copyright file and its metadata say the same.
[ -f LICENSE ] || fail "there is no LICENSE"
license=$(sed -n 's/^MERRY_LICENSE:STRING=//p' "$BUILD/CMakeCache.txt")
[ "$license" = MIT ] || fail "the build describes the package's licence as \"$license\", LICENSE as MIT"
head -n 1 LICENSE | grep -qx 'MIT License' || fail "LICENSE is not the MIT licence"
grep -qx 'Copyright (c) 2027 Merrymakers maintainers' LICENSE || fail "LICENSE names another holder"
copyright="$BUILD/dist/copyright"
[ -f "$copyright" ] || fail "the build made no copyright file"
grep -qx "License: $license" "$copyright" || fail "the copyright file names another licence"
# The text of the licence's own paragraph, as the copyright format writes it, against LICENSE.
awk -v head="License: $license" '$0 == head { n++ } n == 2 && $0 != head { print }' "$copyright" |
  sed 's/^ //; s/^\.$//' >"$E2E_DIR/copyright.text"
sed -n '/^Permission/,$p' LICENSE >"$E2E_DIR/license.text"
diff "$E2E_DIR/license.text" "$E2E_DIR/copyright.text" >&2 ||
  fail "the copyright file's licence text is not LICENSE's"
metainfo=$(ls "$BUILD"/dist/*.metainfo.xml)
grep -q "<project_license>$license</project_license>" "$metainfo" ||
  fail "the AppStream metadata names another licence"
echo "PASS"
