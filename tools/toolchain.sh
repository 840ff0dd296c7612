# shellcheck shell=bash
# Makes and enters the private Debian root that holds the cross compiler, Wine and Mesa. Sourced by ./dev.

CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/brivvx

TOOLCHAIN_PACKAGES=(
    g++-mingw-w64-x86-64-posix lld cmake ninja-build ccache googletest clang-format clang-tidy
    wine wine64 xvfb xauth mesa-vulkan-drivers libgl1-mesa-dri libgl1 libglx-mesa0 libvulkan1
    libfreetype6 libfontconfig1 fonts-dejavu-core
)
# Named after its contents, so that a change to the list makes a new root beside the old one.
TOOLCHAIN=$CACHE/trixie-$(cksum <<<"${TOOLCHAIN_PACKAGES[*]}" | cut -d' ' -f1)
WINE_TEMPLATE=$TOOLCHAIN-wine
SHADER_COMPILER=$CACHE/shader-compiler

say() { echo "dev: $*" >&2; }
die() { say "$@"; exit 1; }

# as_root REASON COMMAND...
as_root() {
    local reason=$1
    shift
    if ((EUID == 0)); then "$@"; return; fi
    command -v sudo >/dev/null || die "root is needed to $reason, and sudo is not installed"
    say "root is needed to $reason"
    sudo "$@"
}

install_host_packages() {
    command -v apt-get >/dev/null || die "this needs Debian or Ubuntu: apt-get was not found"
    as_root "install $*" sh -c "apt-get -qq update; DEBIAN_FRONTEND=noninteractive apt-get -qq -y install $*" >&2 ||
        die "could not install $*; check the network and run again"
}

# The machine's own Debian mirror, or nothing.
debian_mirror() {
    local id codename
    # shellcheck source=/dev/null
    read -r id codename < <(. /etc/os-release && echo "$ID ${VERSION_CODENAME:-}")
    [[ $id == debian ]] || return 0
    # shellcheck disable=SC2016
    apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' |
        awk -v codename="$codename" '!found && ($2 == codename || $2 == "stable") && $3 == "main" { print $1; found = 1 }'
}

# bootstrap SUITE VARIANT PACKAGES FOLDER
bootstrap() {
    local suite=$1 variant=$2 packages=$3 folder=$4 mirror key value
    command -v mmdebstrap >/dev/null && [[ -e /usr/share/keyrings/debian-archive-keyring.gpg ]] ||
        install_host_packages mmdebstrap debian-archive-keyring

    local command=(mmdebstrap --variant="$variant" --include="$packages" --format=tar --aptopt='Acquire::Retries "3"')
    for key in Acquire::Check-Valid-Until Acquire::Check-Date Acquire::http::Proxy Acquire::https::Proxy; do
        value=
        eval "$(apt-config shell value "$key")"
        [[ -z $value ]] || command+=(--aptopt="$key \"$value\"")
    done
    command+=("$suite" -)
    mirror=$(debian_mirror)
    [[ -z $mirror ]] || command+=("deb $mirror $suite main")

    # Through tar, so that every file belongs to the user whichever way mmdebstrap ran.
    as_root "unpack Debian packages into $CACHE" "${command[@]}" | tar -x -C "$folder" --no-same-owner --exclude=./dev
}

# make_once FOLDER WHAT COMMAND...
# COMMAND fills the folder given as its last argument. The folder gets its name only when it is complete, so an
# interrupted run leaves nothing that looks finished; a second run at the same time waits for the first.
make_once() {
    local folder=$1 what=$2
    shift 2
    [[ -d $folder ]] && return
    mkdir -p "$CACHE"
    (
        flock -n 9 || { say "waiting for another run that is setting up"; flock 9; }
        [[ -d $folder ]] && exit
        say "setting up $what in $folder (once)"
        rm -rf "$folder.partial" && mkdir "$folder.partial" &&
            "$@" "$folder.partial" 9>&- && mv "$folder.partial" "$folder"
    ) 9>"$CACHE/lock" || die "could not set up $what; mend what is reported above and run again"
}

# Runs a command on the toolchain's system folders and the user's own everything else. It gets a process namespace of
# its own, so whatever it starts (X server, Wine server) ends with it.
in_toolchain() {
    local mounts=() entry
    for entry in /*; do
        case $entry in
            /bin | /boot | /dev | /etc | /lib* | /lost+found | /proc | /run | /sbin | /sys | /usr | /var) ;;
            *) [[ ! -d $entry ]] || mounts+=(--bind "$entry" "$entry") ;;
        esac
    done
    for entry in usr etc var; do mounts+=(--ro-bind "$TOOLCHAIN/$entry" "/$entry"); done
    for entry in bin sbin lib lib64; do mounts+=(--symlink "usr/$entry" "/$entry"); done
    mounts+=(--dev /dev --proc /proc --ro-bind /sys /sys --tmpfs /run --ro-bind /etc/passwd /etc/passwd)
    mounts+=(--bind "$PROJECT" "$PROJECT" --bind "$CACHE" "$CACHE")
    [[ -z ${XAUTHORITY:-} ]] || mounts+=(--ro-bind-try "$XAUTHORITY" "$XAUTHORITY")

    bwrap "${mounts[@]}" --unshare-pid --die-with-parent \
        env -u LD_LIBRARY_PATH -u LD_PRELOAD -u CC -u CXX -u CFLAGS -u CXXFLAGS -u LDFLAGS -u TMPDIR -u XDG_RUNTIME_DIR \
        -u WINEPREFIX PATH=/usr/bin:/usr/sbin LC_ALL=C.UTF-8 BRIVVX_WINE_TEMPLATE="$WINE_TEMPLATE" \
        CCACHE_DIR="$CACHE/ccache" CCACHE_BASEDIR="$PROJECT" CCACHE_CONFIGPATH="$PROJECT/tools/ccache.conf" \
        MESA_SHADER_CACHE_DIR="$CACHE/mesa" "$@"
}

with_wine() { in_toolchain "$PROJECT/tools/with_wine.sh" "$@"; }

require_toolchain() {
    command -v bwrap >/dev/null || install_host_packages bubblewrap
    if [[ ! -d $TOOLCHAIN ]]; then
        bwrap --ro-bind / / --unshare-pid true ||
            die "bwrap cannot make a namespace here; allow unprivileged user namespaces, or run as root"
    fi
    make_once "$TOOLCHAIN" "the toolchain (about 3 GB)" bootstrap trixie apt "${TOOLCHAIN_PACKAGES[*]}"
    make_once "$WINE_TEMPLATE" "Wine" in_toolchain "$PROJECT/tools/with_wine.sh" --create
}

# Only Debian testing has an HLSL compiler that is new enough. Only someone who changes a shader needs it.
require_shader_compiler() {
    make_once "$SHADER_COMPILER" "the shader compiler" bootstrap forky extract vkd3d-compiler
}
