#!/usr/bin/env python3
"""stempix on real kernel file systems, run as root in the emulated PC.

    fs_test.py STEMPIX ROUNDS

Mounts ext4, xfs, btrfs, vfat, exfat, tmpfs and overlayfs from loop images,
and one folder shared twice over NFSv3, NFSv4.2 and SMB 3.1.1 from servers
on the loopback: mount A for stempix, mount B for another client, each with
a cache of its own. On each it runs the plain cases, staged faults (strace
makes stempix pause at a chosen step while the other client acts) and
ROUNDS races with the other client, and reads the outcome from the server's
own disk. Prints one line per check and ends with 'N passed, N failed'.
"""

import datetime
import errno
import os
import random
import shutil
import subprocess
import sys
import threading
import time

PROGRAM = os.path.abspath(sys.argv[1])
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
ROOT = "/fs"
passed = failed = 0


def sh(*command, check=True):
    result = subprocess.run(command, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: {result.stderr.strip()}")
    return result


def report(ok, what, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
    print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""),
          flush=True)


class Place:
    """One file system: where stempix works (a), where the other client
    works (b), and where the truth is read (truth)."""

    def __init__(self, name, a, b=None, truth=None, links=True, shared=False):
        self.name, self.a, self.b = name, a, b or a
        self.truth, self.links, self.shared = truth or a, links, shared

    def fresh(self):
        """Empties the folder through mount A, as a user would."""
        for entry in os.listdir(self.a):
            path = os.path.join(self.a, entry)
            try:
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path)
                else:
                    os.unlink(path)
            except FileNotFoundError:  # an NFS client's own .nfs... name
                pass
        os.listdir(self.b)

    def tree(self):
        """Name -> content (or '<dir>') of the server's own folder."""
        found = {}
        for base, dirs, files in os.walk(self.truth):
            for name in dirs:
                found[os.path.relpath(os.path.join(base, name), self.truth)] = "<dir>"
            for name in files:
                with open(os.path.join(base, name), errors="replace") as f:
                    found[os.path.relpath(os.path.join(base, name), self.truth)] = f.read()
        return found


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def stamp():
    return datetime.datetime.now().strftime("-%Y%m%d")


def run(place, args, faults=(), watched=()):
    """Runs stempix in place.a; with faults, under strace. A staged run on a
    local file system takes the way of the shares: its atomic rename is
    refused."""
    command = [PROGRAM, *args]
    if faults and not place.shared:
        faults = ["renameat2:error=EINVAL", *faults]
    if faults:
        trace = ["strace", "-qq", "-o", "/dev/null"]
        for name in watched:
            trace += ["-P", name]
        for fault in faults:
            trace += ["-e", "inject=" + fault]
        command = trace + command
    return subprocess.Popen(command, cwd=place.a, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def finish(process):
    """The exit status and stempix's messages (strace's own left out)."""
    _, err = process.communicate(timeout=120)
    lines = err.splitlines(keepends=True)
    return process.returncode, "".join(l for l in lines if not l.startswith("strace: "))


def await_name(folder, name, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        if name in os.listdir(folder):
            return True
        time.sleep(0.02)
    return False


def exclusive_create(path, text):
    try:
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    except OSError as error:
        if error.errno == errno.EEXIST:
            return False
        raise
    os.write(fd, text.encode())
    os.close(fd)
    return True


def replace_with(place, name, text):
    """The other client puts its own file under name, as `mv -f` does."""
    temporary = os.path.join(place.b, "theirs.tmp")
    write(temporary, text)
    os.rename(temporary, os.path.join(place.b, name))


def leftovers(tree):
    return [n for n in tree if n.startswith(".stempix-") or n.startswith(".nfs")]


# The plain cases: rename a file and a folder, refuse a taken name, and
# leave nothing behind.
def plain(place):
    place.fresh()
    write(os.path.join(place.a, "f.txt"), "MINE")
    os.mkdir(os.path.join(place.a, "d.d"))
    write(os.path.join(place.a, "d.d", "inside"), "IN")
    day = stamp()
    codes = [finish(run(place, [name]))[0] for name in ("f.txt", "d.d")]
    expected = {f"f{day}.txt": "MINE", f"d{day}.d": "<dir>", f"d{day}.d/inside": "IN"}
    report(codes == [0, 0] and place.tree() == expected,
           f"{place.name}: renames a file and a folder", f"{codes} {place.tree()}")

    write(os.path.join(place.a, "f.txt"), "NEW")
    code, err = finish(run(place, ["f.txt"]))
    expected[f"f.txt"] = "NEW"
    report(code == 2 and "bereits vergeben" in err and place.tree() == expected,
           f"{place.name}: never replaces a taken name", f"{code} {err} {place.tree()}")


# Staged: stempix pauses at one step while the other client acts on mount
# B. Each names the syscalls of both the link and the placeholder way, so
# that the same stage holds whichever way the file system takes.
NO_LINKS = "linkat:error=EPERM:when=1"


def staged(place):
    day = stamp()
    new = f"f{day}.txt"

    # Another client creates the new name while stempix is about to take
    # it: by the link, or by the placeholder.
    for way in ("link", "placeholder") if place.links else ("placeholder",):
        place.fresh()
        write(os.path.join(place.a, "f.txt"), "MINE")
        faults = ["linkat:delay_enter=1500000", "openat:delay_enter=1500000:when=1"]
        if way == "placeholder":
            faults = [NO_LINKS, "openat:delay_enter=1500000:when=1"]
        process = run(place, ["f.txt"], faults, [new])
        time.sleep(0.7)
        created = exclusive_create(os.path.join(place.b, new), "COMP")
        code, err = finish(process)
        tree = place.tree()
        report(created and code == 2 and tree == {"f.txt": "MINE", new: "COMP"},
               f"{place.name}: {way}: an exclusive create of the new name "
               "meanwhile wins and stays", f"{created} {code} {err} {tree}")

    # The other client replaces the placeholder after it was made, before
    # the check (which a cache must not answer), or before the rename,
    # which then fails: its file stays, and so does stempix's.
    for when, fault in (("before the check", ["statx:delay_enter=1500000:when=1",
                                              "newfstatat:delay_enter=1500000:when=1"]),
                        ("before a failing rename",
                         ["renameat:delay_enter=1500000:error=EIO:when=1"]),
                        ("before a stop", ["renameat:delay_enter=1500000:error=EINTR"
                                           ":signal=TERM:when=1"])):
        place.fresh()
        write(os.path.join(place.a, "f.txt"), "MINE")
        process = run(place, ["f.txt"], [NO_LINKS, *fault], [new])
        if not await_name(place.b, new):
            report(False, f"{place.name}: placeholder never appeared")
            process.kill()
            continue
        time.sleep(0.3)
        replace_with(place, new, "COMP")
        code, err = finish(process)
        tree = place.tree()
        theirs_kept = "COMP" in tree.values()
        mine_kept = "MINE" in tree.values()
        told = all(n in err for n in leftovers(tree))
        report(theirs_kept and mine_kept and code != 0 and told,
               f"{place.name}: a file over the placeholder {when} stays",
               f"{code} {err} {tree}")

    # The other client replaces the placeholder and moves the old file
    # away before the rename: the rename finds no file, and the other
    # client's file is not lost.
    place.fresh()
    write(os.path.join(place.a, "f.txt"), "MINE")
    process = run(place, ["f.txt"], [NO_LINKS, "renameat:delay_enter=1500000:when=1"],
                  [new])
    if await_name(place.b, new):
        time.sleep(0.3)
        replace_with(place, new, "COMP")
        os.rename(os.path.join(place.b, "f.txt"), os.path.join(place.b, "f.moved"))
    code, err = finish(process)
    tree = place.tree()
    # Without hard links the other client's file cannot be put back without
    # a risk of replacing: it stays aside, and the message names it.
    aside = [n for n in leftovers(tree) if tree[n] == "COMP" and n in err]
    expected = {aside[0] if aside and not place.links else new: "COMP",
                "f.moved": "MINE"}
    report(code == 2 and tree == expected,
           f"{place.name}: the old file gone and the placeholder replaced: "
           "nothing lost", f"{code} {err} {tree}")

    if not place.links:
        return
    # The other client saves a new version over the old name after the
    # link: it stays under the old name, the file as it was under the new.
    place.fresh()
    write(os.path.join(place.a, "f.txt"), "MINE")
    process = run(place, ["f.txt"], ["renameat:delay_enter=1500000:when=1"], ["f.txt"])
    if await_name(place.b, new):
        time.sleep(0.3)
        replace_with(place, "f.txt", "SAVED")
    code, err = finish(process)
    tree = place.tree()
    report(code == 0 and "SAVED" in tree.values() and new in tree
           and set(tree) <= {new, "f.txt"},
           f"{place.name}: a version saved over the old name after the link stays",
           f"{code} {err} {tree}")


# Races: while stempix runs on A, the other client keeps trying to create
# the same new name exclusively on B, from a random moment in the first
# half of the run on, until it has the name or stempix has ended. Either of
# them may get the name; neither may lose what it has. On the shares the
# loopback is slowed down as a network is, which widens every window.
def races(place, rounds):
    day = stamp()
    new = f"f{day}.txt"
    durations = []
    for _ in range(3):
        place.fresh()
        write(os.path.join(place.a, "f.txt"), "MINE")
        began = time.time()
        finish(run(place, ["f.txt"]))
        durations.append(time.time() - began)
    took = sorted(durations)[1]
    lost = unreported = both = theirs = 0
    troubles = set()
    for _ in range(rounds):
        place.fresh()
        write(os.path.join(place.a, "f.txt"), "MINE")
        created, problems = [], []
        delay = random.uniform(0, took / 2)
        ended = threading.Event()

        def other():
            time.sleep(delay)
            while not ended.is_set():
                try:
                    if exclusive_create(os.path.join(place.b, new), "COMP"):
                        created.append(True)
                        return
                except OSError as error:  # the client's own trouble: once more
                    problems.append(error.errno)
            created.append(False)

        thread = threading.Thread(target=other)
        process = run(place, ["f.txt"])
        thread.start()
        code, err = finish(process)
        ended.set()
        thread.join()
        troubles.update(errno.errorcode.get(e, str(e)) for e in problems)
        tree = place.tree()
        contents = sorted(tree.values())
        if created[0]:
            theirs += 1
            both += code == 0
            if "COMP" not in contents or "MINE" not in contents:
                lost += 1
        elif "MINE" not in contents:
            lost += 1
        if any(n not in err for n in leftovers(tree)):
            unreported += 1
    report(lost == 0 and unreported == 0 and both == 0,
           f"{place.name}: {rounds} races with another client's create "
           f"({theirs} won by it, a run takes {took * 1000:.0f} ms): "
           f"{lost} lost, {unreported} left unreported",
           f"{both} both succeeded; the other client met {sorted(troubles)}")


def mount_images():
    os.makedirs(ROOT, exist_ok=True)
    places = []
    makers = {"ext4": ["mkfs.ext4", "-q"], "xfs": ["mkfs.xfs", "-q"],
              "btrfs": ["mkfs.btrfs", "-q"], "vfat": ["mkfs.vfat"],
              "exfat": ["mkfs.exfat"]}
    for kind, maker in makers.items():
        image, mount = f"{ROOT}/{kind}.img", f"/mnt/{kind}"
        sh("truncate", "-s", "320M", image)
        sh(*maker, image)
        os.makedirs(mount, exist_ok=True)
        options = "loop,iocharset=utf8" if kind in ("vfat", "exfat") else "loop"
        sh("mount", "-o", options, image, mount)
        os.makedirs(f"{mount}/t")
        places.append(Place(kind, f"{mount}/t", links=kind not in ("vfat", "exfat")))
    os.makedirs("/mnt/tmpfs", exist_ok=True)
    sh("mount", "-t", "tmpfs", "tmpfs", "/mnt/tmpfs")
    places.append(Place("tmpfs", "/mnt/tmpfs"))
    return places


# An overlay whose lower layer holds a folder: it cannot be renamed there,
# and stempix says why.
def overlay():
    base = f"{ROOT}/ovl"
    for folder in ("lower/t/low.d", "upper", "work"):
        os.makedirs(f"{base}/{folder}", exist_ok=True)
    write(f"{base}/lower/t/low.d/inside", "LOW")
    os.makedirs("/mnt/overlay", exist_ok=True)
    sh("mount", "-t", "overlay", "overlay", "-o",
       f"lowerdir={base}/lower,upperdir={base}/upper,workdir={base}/work", "/mnt/overlay")
    place = Place("overlayfs", "/mnt/overlay/t")
    code, err = finish(run(place, ["low.d"]))
    report(code == 2 and "kann diesen Eintrag nicht umbenennen" in err,
           "overlayfs: a folder of the lower layer is refused with its reason",
           f"{code} {err}")
    shutil.rmtree("/mnt/overlay/t/low.d")
    return place


def serve_nfs(export):
    for folder in ("/var/lib/nfs/rpc_pipefs", "/var/lib/nfs/v4recovery", "/run/rpcbind"):
        os.makedirs(folder, exist_ok=True)
    for name in ("etab", "rmtab"):
        open(f"/var/lib/nfs/{name}", "a").close()
    sh("mount", "-t", "nfsd", "nfsd", "/proc/fs/nfsd")
    sh("rpcbind", "-w")
    sh("exportfs", "-o", "rw,sync,no_root_squash,no_subtree_check,insecure,fsid=1",
       f"127.0.0.1:{export}")
    sh("rpc.mountd")
    sh("rpc.nfsd", "-G", "10", "-L", "10", "4")
    places = []
    for version, options in (("3", "vers=3,nolock"), ("4.2", "vers=4.2")):
        mounts = []
        for side in "ab":
            mount = f"/mnt/nfs{version}{side}"
            os.makedirs(mount, exist_ok=True)
            sh("mount", "-t", "nfs", "-o", f"{options},nosharecache",
               f"127.0.0.1:{export}", mount)
            mounts.append(mount)
        folder = f"v{version}"
        os.makedirs(f"{export}/{folder}", exist_ok=True)
        places.append(Place(f"NFSv{version}", f"{mounts[0]}/{folder}", f"{mounts[1]}/{folder}",
                            f"{export}/{folder}", shared=True))
    return places


def serve_smb(share):
    state = "/run/samba-test"
    os.makedirs(state, exist_ok=True)
    config = f"{state}/smb.conf"
    write(config, f"""[global]
server role = standalone server
map to guest = Bad User
guest account = nobody
private dir = {state}
lock directory = {state}
state directory = {state}
cache directory = {state}
pid directory = {state}
ncalrpc dir = {state}/ncalrpc
log file = {state}/log
disable netbios = yes
load printers = no
smb ports = 445
interfaces = lo
bind interfaces only = yes
[share]
path = {share}
read only = no
guest ok = yes
force user = root
""")
    sh("smbd", "-D", "-s", config)
    mounts = []
    for side in "ab":
        mount = f"/mnt/smb{side}"
        os.makedirs(mount, exist_ok=True)
        for _ in range(30):
            result = sh("mount", "-t", "cifs", "//127.0.0.1/share", mount, "-o",
                        "vers=3.1.1,guest,nosharesock,noperm,closetimeo=0", check=False)
            if result.returncode == 0:
                break
            time.sleep(1)
        else:
            log = sh("sh", "-c", f"tail -n 20 {state}/log*; dmesg | tail -n 20",
                     check=False).stdout
            raise RuntimeError(f"cannot mount the SMB share: {result.stderr}{log}")
        mounts.append(mount)
    return Place("SMB3", mounts[0], mounts[1], share, shared=True)


def main():
    sh("ip", "link", "set", "lo", "up")
    started = time.time()
    places = mount_images()
    places.append(overlay())
    ext4 = "/mnt/ext4"
    os.makedirs(f"{ext4}/export", exist_ok=True)
    os.makedirs(f"{ext4}/smb", exist_ok=True)
    places += serve_nfs(f"{ext4}/export")
    places.append(serve_smb(f"{ext4}/smb"))
    print(f"set up in {time.time() - started:.0f} s", flush=True)
    slowed = False
    for place in places:
        began = time.time()
        if place.shared and not slowed:
            sh("tc", "qdisc", "add", "dev", "lo", "root", "netem", "delay", "2ms")
            slowed = True
        rounds = ROUNDS if place.shared else max(ROUNDS // 4, 5)
        for phase in (plain, staged, lambda p: races(p, rounds)):
            try:
                phase(place)
            except Exception as error:  # one phase's fault is reported, not fatal
                report(False, f"{place.name}: a phase ended early", repr(error))
        print(f"{place.name}: {time.time() - began:.0f} s", flush=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
