#!/usr/bin/env bash
# Completes the Debian packages CPack 3.25 builds (cmake/qelDebian.cmake) where it falls short of
# Debian's own tools, and builds each again with dpkg-deb:
# - shlibs files written here, from the libraries' sonames: CPack's option runs `file` on every file
#   of every package, the reference's thousands of pages included;
# - dependencies between the packages: dpkg-shlibdeps cannot know which of them holds a qelLib
#   library, so each soname a package's binaries need is looked up among the others' libraries and
#   that package added at this exact version;
# - ldconfig: CPack writes a postinst and a postrm calling it for libraries under /usr/lib, where
#   Debian's packages activate dpkg's ldconfig trigger (the triggers file); the scripts go, once
#   checked to do nothing else;
# - debug packages: md5sums, which CPack fills with paths of its staging folder, and the
#   documentation folder, a link to the package's own as Debian's debug packages have;
# - md5sums written again for every package, from what it holds;
# - Installed-Size counted as dpkg-gencontrol counts it (each file's size in KiB rounded up, 1 KiB for
#   each link and folder): CPack adds each symbolic link's target, a library and its soname link twice.
#   cmake/qelDebFinish.sh PACKAGE...
set -euo pipefail

fail() {
  echo "qelDebFinish: $*" >&2
  exit 1
}

# The ELF files a package installs; the debug files under usr/lib/debug are not loaded.
# The magic number is read by the shell itself: the reference alone has thousands of files.
elf_files() {
  local dir=$1 file magic
  while IFS= read -r -d '' file; do
    LC_ALL=C read -r -d '' -N 4 magic <"$file" || true
    [[ $magic != $'\x7fELF' ]] || printf '%s\n' "$file"
  done < <(find "$dir" \( -path "$dir/DEBIAN" -o -path "$dir/usr/lib/debug" \) -prune -o -type f -print0)
}
field() {
  sed -n "s/^$2: //p" "$1/DEBIAN/control"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=("$@")
dirs=()
declare -A provider # soname -> package
for file in "${files[@]}"; do
  dir=$work/${#dirs[@]}
  dpkg-deb -R "$file" "$dir"
  dirs+=("$dir")
  package=$(field "$dir" Package)
  version=$(field "$dir" Version)
  shlibs=()
  while IFS= read -r binary; do
    soname=$(readelf -d -W "$binary" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
    [[ -n $soname ]] || continue
    [[ -z ${provider[$soname]:-} ]] || fail "$soname is in both ${provider[$soname]} and $package"
    provider[$soname]=$package
    [[ $soname =~ ^(.*)\.so\.([0-9.]+)$ ]] || fail "$package: soname $soname has no version"
    shlibs+=("${BASH_REMATCH[1]} ${BASH_REMATCH[2]} $package (>= $version)")
  done < <(elf_files "$dir")
  if [[ ${#shlibs[@]} -gt 0 ]]; then
    printf '%s\n' "${shlibs[@]}" | LC_ALL=C sort >"$dir/DEBIAN/shlibs"
  fi
done

for i in "${!dirs[@]}"; do
  dir=${dirs[i]}
  file=${files[i]}
  control=$dir/DEBIAN/control
  package=$(field "$dir" Package)
  version=$(field "$dir" Version)

  depends=()
  while IFS= read -r binary; do
    for soname in $(readelf -d -W "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
      owner=${provider[$soname]:-}
      if [[ -n $owner && $owner != "$package" && " ${depends[*]} " != *" $owner "* ]]; then
        depends+=("$owner")
      fi
    done
  done < <(elf_files "$dir")
  if [[ ${#depends[@]} -gt 0 ]]; then
    mapfile -t depends < <(printf '%s\n' "${depends[@]}" | LC_ALL=C sort)
    added=$(printf '%s (= '"$version"'), ' "${depends[@]}")
    added=${added%, }
    if grep -q '^Depends: ' "$control"; then
      sed -i "s/^Depends: .*/&, $added/" "$control"
    else
      echo "Depends: $added" >>"$control"
    fi
  fi

  for script in postinst postrm; do
    [[ -f $dir/DEBIAN/$script ]] || continue
    # shellcheck disable=SC2016 # the script's own text
    if grep -qvxE '#!/bin/sh|set -e|if \[ "\$1" = "(configure|remove)" \]; then|[[:space:]]*ldconfig|fi|' \
         "$dir/DEBIAN/$script"; then
      fail "$package: its $script does more than call ldconfig"
    fi
    grep -qx 'activate-noawait ldconfig' "$dir/DEBIAN/triggers" 2>/dev/null ||
      fail "$package: calls ldconfig and activates no ldconfig trigger"
    rm "$dir/DEBIAN/$script"
  done

  if [[ $(field "$dir" Auto-Built-Package) == debug-symbols ]]; then
    # Debian policy allows the link: the debug package depends on that package at this version.
    main=${package%-dbgsym}
    grep -qx "Depends: $main (= $version)" "$control" || fail "$package does not depend on $main (= $version)"
    (umask 022 && mkdir -p "$dir/usr/share/doc")
    ln -s "$main" "$dir/usr/share/doc/$package"
  fi

  (cd "$dir" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0r md5sum) \
    >"$dir/DEBIAN/md5sums"
  size=$(find "$dir" -mindepth 1 -path "$dir/DEBIAN" -prune -o -printf '%y %s\n' |
    awk '{ total += ($1 == "f") ? int(($2 + 1023) / 1024) : 1 } END { print total + 0 }')
  sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$control"

  dpkg-deb --root-owner-group -Zxz -b "$dir" "$file" >/dev/null
done
