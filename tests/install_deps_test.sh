#!/usr/bin/env bash
# tools/install-deps.sh run by a user who is not root, with a package missing: it ends
# with status 2 and one line that names the package and the command that installs it,
# without calling apt. A stand-in dpkg-query reports every package installed but tmux
# and the Windows cross-compiler; a stand-in apt-get records any call. The Debian package
# (--package) needs neither, the Windows zip (--zip) the cross-compiler, the Release build's
# tests (--quick) tmux alone. As root the script runs as nobody (setpriv).
set -u
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/bin"
cp "$script" "$work/install-deps.sh"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for last; do :; done
[ "$last" = tmux ] && exit 1
[ "$last" = g++-mingw-w64-x86-64-posix ] && exit 1
printf 'install ok installed'
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*"
exit 100
STUB
chmod 755 "$work/bin/dpkg-query" "$work/bin/apt-get" "$work/install-deps.sh"
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "needs setpriv to run as another user"; exit 77; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
for option in "" --test --quick --package --zip; do
  output=$(cd "$work" && "${as_user[@]}" env PATH="$work/bin:$PATH" bash "$work/install-deps.sh" $option 2>&1)
  status=$?
  case "$option" in
    --test) missing="tmux g++-mingw-w64-x86-64-posix" ;;
    --zip) missing="g++-mingw-w64-x86-64-posix" ;;
    --quick) missing="tmux" ;;
    *) missing="" ;;  # the build and the Debian package need neither
  esac
  if [ -z "$missing" ]; then
    expected=""
    expected_status=0
  else
    expected="install-deps: missing packages: $missing; install them as root with: apt-get install $missing"
    expected_status=2
  fi
  if [ "$status" != "$expected_status" ] || [ "$output" != "$expected" ]; then
    echo "install-deps.sh $option: status $status (expected $expected_status), output:"
    echo "$output"
    echo "expected:"
    echo "$expected"
    exit 1
  fi
done
echo "ok"
