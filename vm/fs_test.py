#!/usr/bin/env python3
"""stempix on real kernel file systems, run as root in the emulated PC.

    fs_test.py STEMPIX [ROUNDS] [local|nfs|smb] [PHASE...]
    fs_test.py STEMPIX bench

Mounts ext4, xfs, btrfs, vfat, exfat, tmpfs and overlayfs from loop images,
and folders shared twice over NFSv3, NFSv4.2 and SMB 3.1.1 from servers on
the loopback: mount A for stempix, mount B for another client, each with a
cache of its own. The SMB shares are one on ext4, the same mounted on A
without the server's inode numbers (noserverino), and one on vfat, whose
Samba refuses hard links; and bindfs (FUSE) stacked over NFSv4.2 and SMB. On each it runs the plain cases, staged faults
(strace makes stempix pause at a chosen step while the other client acts,
or kills it there) and ROUNDS races with the other client, and reads the
outcome from the server's own disk, two file systems at a time. Prints one
line per check and ends with 'N passed, N failed'.

ROUNDS is 30 unless given; local, nfs or smb runs only that group (the
emulated PCs of ./mk test run one each, side by side); PHASEs run only
the phases whose "file system:phase" holds one of them, as "NFSv3:staged"
or "soft".
With 'bench' it times one rename by stempix and by `mv -n` side by side in
shared folders of 1,000, 10,000 and 50,000 entries instead.
"""

import concurrent.futures
import datetime
import errno
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback

PROGRAM = os.path.abspath(sys.argv[1])
BENCH = "bench" in sys.argv[2:]
GROUPS = ("local", "nfs", "smb", "all")
GROUP = next((a for a in sys.argv[2:] if a in GROUPS), "all")
ROUNDS = next((int(a) for a in sys.argv[2:] if a.isdigit()), 30)
# Only the phases whose "place:phase" holds one of these, as "NFSv3:staged"
# or "soft". A group's name is never one: "all" names every group.
FILTER = [a for a in sys.argv[2:]
          if a not in GROUPS + ("bench",) and not a.isdigit()]
ROOT = "/fs"
# Two file systems are tested at a time: most of a test is waiting for a
# staged step, and two keep the emulated CPU from idling without crowding
# the windows that the staged steps open.
AT_A_TIME = 2
passed = failed = 0
counted = threading.Lock()


def sh(*command, check=True):
    result = subprocess.run(command, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: {result.stderr.strip()}")
    return result


def report(ok, what, detail=""):
    global passed, failed
    with counted:
        if ok:
            passed += 1
        else:
            failed += 1
    print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""),
          flush=True)


class Place:
    """One file system: where stempix works (a), where the other client
    works (b), and where the truth is read (truth)."""

    def __init__(self, name, a, b=None, truth=None, links=True, shared=False,
                 modes=True, told_apart=True):
        self.name, self.a, self.b = name, a, b or a
        self.truth, self.links, self.shared = truth or a, links, shared
        # Whether stempix sees the modes it gives (not on FAT, nor on SMB
        # mounted with noperm), and whether the file system tells which file
        # a name leads to (not SMB without server inode numbers), so that
        # stempix takes the link way where it keeps hard links.
        self.modes, self.told_apart = modes, told_apart
        self.link_way = links and told_apart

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
                try:
                    with open(os.path.join(base, name), errors="replace") as f:
                        found[os.path.relpath(os.path.join(base, name), self.truth)] = f.read()
                except FileNotFoundError:  # gone while stempix runs
                    pass
        return found


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def stamp():
    return datetime.datetime.now().strftime("-%Y%m%d")


def as_of(day, tree, err=""):
    """What a step left (the server's tree, stempix's messages), with the
    stamp of a day that began during the step, read now, spelled as the
    stamp of day, read before it: stempix read its clock in between, so
    either day is right. Each step reads the day before it runs."""
    today = stamp()
    if today == day:
        return tree, err
    return ({name.replace(today, day): content for name, content in tree.items()},
            err.replace(today, day))


def run(place, args, faults=(), watched=(), log="/dev/null"):
    """Runs stempix in place.a; with faults, under strace, which writes the
    calls it traces to log. A staged run on a local file system takes the
    way of the shares: its atomic rename is refused."""
    command = [PROGRAM, *args]
    if faults and not place.shared and FORCED not in faults:
        faults = [FORCED, *faults]
    if faults:
        trace = ["strace", "-qq", "-o", log]
        if log != "/dev/null":
            trace += ["-T", "-e", "trace=" + ",".join(TRACED)]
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
    tree, _ = as_of(day, place.tree())
    expected = {f"f{day}.txt": "MINE", f"d{day}.d": "<dir>", f"d{day}.d/inside": "IN"}
    report(codes == [0, 0] and tree == expected,
           f"{place.name}: renames a file and a folder", f"{codes} {tree}")

    write(os.path.join(place.a, "f.txt"), "NEW")
    code, err = finish(run(place, ["f.txt"]))
    tree, err = as_of(day, place.tree(), err)
    expected[f"f.txt"] = "NEW"
    report(code == 2 and "bereits vergeben" in err and tree == expected,
           f"{place.name}: never replaces a taken name", f"{code} {err} {tree}")


# Staged: stempix pauses at one step while the other client acts on mount
# B. Each names the syscalls of both the link and the placeholder way, so
# that the same stage holds whichever way the file system takes.
NO_LINKS = "linkat:error=EPERM:when=1"
# The atomic rename refused, as on NFS: on a local file system stempix then
# takes the way of the shares.
FORCED = "renameat2:error=EINVAL"


def stage(place, faults, watched, act, folder=False):
    """One staged run: a fresh f.txt ("MINE"), or with folder an empty d.d,
    renamed by stempix under faults (strace on the calls that name one of
    watched(new)), while act(new) does what the other client does; act says
    whether it could. Returns what act said, the exit status, the messages
    and the server's tree, and the new name, all as of the day before."""
    day = stamp()
    new = f"d{day}.d" if folder else f"f{day}.txt"
    place.fresh()
    if folder:
        os.mkdir(os.path.join(place.a, "d.d"))
    else:
        write(os.path.join(place.a, "f.txt"), "MINE")
    process = run(place, ["d.d" if folder else "f.txt"], faults, watched(new))
    acted = act(new)
    code, err = finish(process)
    tree, err = as_of(day, place.tree(), err)
    return acted, code, err, tree, new


def staged(place):
    def create_new(new):
        time.sleep(0.7)
        return exclusive_create(os.path.join(place.b, new), "COMP")

    def once_there(then):
        def act(new):
            if not await_name(place.b, new):
                return False
            time.sleep(0.3)
            then(new)
            return True
        return act

    # Another client creates the new name while stempix is about to take
    # it: by the link, or by the placeholder.
    for way in ("link", "placeholder") if place.link_way else ("placeholder",):
        faults = ["linkat:delay_enter=1500000", "openat:delay_enter=1500000:when=1"]
        if way == "placeholder":
            faults = [NO_LINKS, "openat:delay_enter=1500000:when=1"]
        created, code, err, tree, new = stage(place, faults, lambda new: [new], create_new)
        report(created and code == 2 and tree == {"f.txt": "MINE", new: "COMP"},
               f"{place.name}: {way}: an exclusive create of the new name "
               "meanwhile wins and stays", f"{created} {code} {err} {tree}")

    # The other client replaces the placeholder after it was made, before
    # the check (which a cache must not answer), or before the rename,
    # which then fails: its file stays, and so does stempix's. The check
    # waits longer: the other client sees the placeholder only once its
    # cache of the folder has expired (a second on SMB, later on a loaded
    # host), and its file must come before the check, not after it.
    for when, fault in (("before the check", ["statx:delay_enter=4000000:when=1",
                                              "newfstatat:delay_enter=4000000:when=1"]),
                        ("before a failing rename",
                         ["renameat:delay_enter=1500000:error=EIO:when=1"]),
                        ("before a stop", ["renameat:delay_enter=1500000:error=EINTR"
                                           ":signal=TERM:when=1"])):
        appeared, code, err, tree, new = stage(
            place, [NO_LINKS, *fault], lambda new: [new],
            once_there(lambda new: replace_with(place, new, "COMP")))
        theirs_kept = "COMP" in tree.values()
        mine_kept = "MINE" in tree.values()
        told = all(n in err for n in leftovers(tree))
        report(appeared and theirs_kept and mine_kept and code != 0 and told,
               f"{place.name}: a file over the placeholder {when} stays",
               f"{appeared} {code} {err} {tree}")

    # The other client replaces the placeholder and moves the old file
    # away before the rename: the rename finds no file, and the other
    # client's file is not lost. Its two steps take longer than one on a
    # loaded host, so the rename is held 3 s.
    def replace_and_move(new):
        replace_with(place, new, "COMP")
        os.rename(os.path.join(place.b, "f.txt"), os.path.join(place.b, "f.moved"))

    _, code, err, tree, new = stage(
        place, [NO_LINKS, "renameat:delay_enter=3000000:when=1"], lambda new: [new],
        once_there(replace_and_move))
    # Without hard links the other client's file cannot be put back without
    # a risk of replacing: it stays aside, and the message names it.
    aside = [n for n in leftovers(tree) if tree[n] == "COMP" and n in err]
    expected = {aside[0] if aside and not place.link_way else new: "COMP",
                "f.moved": "MINE"}
    report(code == 2 and tree == expected,
           f"{place.name}: the old file gone and the placeholder replaced: "
           "nothing lost", f"{code} {err} {tree}")

    # A Samba server on FAT forgets its inodes while stempix checks its
    # placeholder, and gives the placeholder a new number: it is still
    # stempix's own, and the rename goes on.
    if place.shared and not place.links:
        def forget(new):
            if await_name(place.b, new):
                sh("sh", "-c", "sync; echo 2 > /proc/sys/vm/drop_caches")

        _, code, err, tree, new = stage(
            place, ["statx:delay_enter=2000000:when=1",
                    "newfstatat:delay_enter=2000000:when=1"], lambda new: [new], forget)
        report(code == 0 and tree == {new: "MINE"},
               f"{place.name}: the server forgets the placeholder's inode during the "
               "check: renamed", f"{code} {err} {tree}")

    # A folder renamed while the other client creates a file under its new
    # name: the file stays, and the reason is that the name is taken.
    created, code, err, tree, new = stage(
        place, ["renameat:delay_enter=1500000:when=1"], lambda new: ["d.d"], create_new,
        folder=True)
    report(created and code == 2 and "bereits vergeben" in err
           and tree == {"d.d": "<dir>", new: "COMP"},
           f"{place.name}: a file created under a folder's new name meanwhile "
           "stays, and the name is reported taken", f"{created} {code} {err} {tree}")

    # The other client saves a new version over the old name after the
    # link: it stays under the old name, the file as it was under the new.
    # In the placeholder way, held before the rename onto the placeholder,
    # the new version is what the rename moves. Either way it is not lost.
    # Held at the old name's move aside, or at the first look-up of the
    # new name (after the link, or at the placeholder's check).
    for at, fault, watched in (("", "renameat:delay_enter=1500000:when=1",
                                lambda new: ["f.txt"]),
                               (" (held at the new name's look-up)",
                                "statx:delay_enter=1500000:when=1", lambda new: [new])):
        _, code, err, tree, new = stage(
            place, [fault], watched,
            once_there(lambda new: replace_with(place, "f.txt", "SAVED")))
        report(code == 0 and "SAVED" in tree.values() and new in tree
               and set(tree) <= {new, "f.txt"},
               f"{place.name}: a version saved over the old name after the link stays{at}",
               f"{code} {err} {tree}")


# Another client gives the file one more hard link, or takes one, while
# stempix holds both names: those links are no business of the rename,
# which goes on.
def other_links(place):
    if not place.link_way:
        return
    for change in ("adds", "removes"):
        day = stamp()
        new = f"f{day}.txt"
        place.fresh()
        write(os.path.join(place.a, "f.txt"), "MINE")
        if change == "removes":
            os.link(os.path.join(place.a, "f.txt"), os.path.join(place.a, "h.txt"))
        process = run(place, ["f.txt"], ["renameat:delay_enter=1500000:when=1"],
                      ["f.txt"])
        if await_name(place.b, new):
            time.sleep(0.3)
            if change == "adds":
                os.link(os.path.join(place.b, "f.txt"), os.path.join(place.b, "h.txt"))
            else:
                os.unlink(os.path.join(place.b, "h.txt"))
        code, err = finish(process)
        tree, err = as_of(day, place.tree(), err)
        expected = {new: "MINE", "h.txt": "MINE"} if change == "adds" else {new: "MINE"}
        report(code == 0 and tree == expected,
               f"{place.name}: another client {change} a hard link during the "
               "run: renamed, one name each", f"{code} {err} {tree}")


# Another client puts its own file under the new name after the old name
# went aside, before the check that the file still bears the new name: the
# check must not take the client's memory of its own link for the server's
# answer. The file goes back under the old name, the other file stays.
def new_name_taken(place):
    if not place.link_way:
        return

    def take_new(new):
        if await_tree(place, lambda t: "f.txt" not in t and leftovers(t)):
            replace_with(place, new, "COMP")

    _, code, err, tree, new = stage(place, ["renameat:delay_exit=2000000:when=1"],
                                    lambda new: ["f.txt"], take_new)
    report(code == 2 and tree == {"f.txt": "MINE", new: "COMP"},
           f"{place.name}: another client's file over the new name while the old "
           "went aside: the file goes back, the other file stays",
           f"{code} {err} {tree}")


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                    found.append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    return found


def await_tree(place, ready, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        tree = place.tree()
        if ready(tree):
            return tree
        time.sleep(0.02)
    return None


# stempix killed (SIGKILL, as by a power loss) at each step of either way;
# then the same command once more, which must change nothing and say what
# the killed run left.
def killed(place):
    def steps(new):
        found = []
        if place.link_way:
            found += [
                ("the link way, after the link",
                 ["renameat:delay_enter=5000000:when=1"], ["f.txt"],
                 lambda t: new in t,
                 lambda t, err: t == {"f.txt": "MINE", new: "MINE"}
                 and "derselben Datei" in err),
                ("the link way, after the old name went aside",
                 ["unlinkat:delay_enter=5000000:when=1"], [],
                 lambda t: "f.txt" not in t and leftovers(t),
                 lambda t, err: set(t) == {new, *leftovers(t)} and len(leftovers(t)) == 1
                 and set(t.values()) == {"MINE"} and leftovers(t)[0] in err
                 and new in err)]
        found.append(
            ("the placeholder way, after the reservation",
             [NO_LINKS, "renameat:delay_enter=5000000:when=1"], [new],
             lambda t: new in t,
             lambda t, err: t == {"f.txt": "MINE", new: ""}
             and ("Platzhalter" in err or not place.modes)))
        return found

    for step in range(len(steps(""))):
        day = stamp()
        what, faults, watched, ready, fine = steps(f"f{day}.txt")[step]
        place.fresh()
        write(os.path.join(place.a, "f.txt"), "MINE")
        process = run(place, ["f.txt"], faults, watched)
        reached = await_tree(place, lambda t: ready(as_of(day, t)[0]))
        for child in children_of(process.pid):
            os.kill(child, signal.SIGKILL)
        # strace, holding the dead child's call, would wait out its delay.
        process.kill()
        finish(process)
        code, err = finish(run(place, ["f.txt"], [FORCED]))
        tree, err = as_of(day, place.tree(), err)
        report(reached is not None and code == 2 and fine(tree, err),
               f"{place.name}: killed in {what}: a second run changes nothing "
               "and names what is left", f"{reached} {code} {err} {tree}")
        # What is left is one file: it goes with its names.


# A soft NFSv3 mount (timeo 1 s, one retransmission) of a sync export on a
# disk that stalls (a device-mapper delay target): the server does a call,
# but answers only once the call is on the disk, after the client gave up,
# so the client sees EIO for a call that was done. stempix is held at the
# call (strace) while the disk's writes are made slow, and goes on once they
# are fast again. Where the question that follows fails too (strace), the
# run must say that it cannot tell. Either way the file ends under its old
# name or its dated name, with every other name it bears named, and never
# under hidden names alone.
SOFT_POINTS = (
    # what, the call (and which of its kind), what the server's disk shows
    # once it was done, and whether another client saves a new version over
    # the old name meanwhile
    ("the link", "linkat", 1, lambda t, new: new in t, False),
    ("the move aside", "renameat", 1,
     lambda t, new: "f.txt" not in t and leftovers(t), False),
    ("the removal of the private name", "unlinkat", 1,
     lambda t, new: new in t and not leftovers(t), False),
    ("the put-back", "linkat", 2, lambda t, new: t.get("f.txt") == "SAVED", True),
)
# The calls that a staged soft-mount run's log keeps.
TRACED = ("linkat", "renameat", "unlinkat", "openat", "statx")


def slow_writes(place, ms):
    """Makes each write and flush of the disk under place's export take ms.
    Suspending the device first sends on what it holds back."""
    sh("dmsetup", "suspend", "--nolockfs", place.slow)
    sh("dmsetup", "reload", place.slow, "--table", place.table(ms))
    sh("dmsetup", "resume", place.slow)


def calls(log):
    try:
        with open(log) as f:
            return f.read().split("\n")
    except FileNotFoundError:
        return []


def await_call(log, call, nth, done, seconds=60):
    """The line of the nth call of its kind in log once strace shows it
    entered (done=False) or returned (done=True); None if it never does."""
    end = time.time() + seconds
    while time.time() < end:
        lines = [l for l in calls(log) if l.startswith(call + "(")]
        if len(lines) >= nth and (not done or " = " in lines[nth - 1]):
            return lines[nth - 1]
        time.sleep(0.05)
    return None


def model_steps(way):
    """The calls by which the model of the rename has way change the folder
    when nothing fails (model/steps.h, beside this script), each as
    "CALL FIRST SECOND"."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "steps.h")) as table:
        return [" ".join(step[1:]) for step in
                re.findall(r"^STEP\((\w+), (\w+), (\w+), (\w+)\)", table.read(), re.M)
                if step[0] == way]


def folder_changes(lines, new, done):
    """The calls of a strace log that changed the folder, named as the
    model's steps name them: those that succeeded, and the line done, which
    the server did although the client saw it fail."""
    calls = {"linkat": "LINK", "renameat": "RENAME", "renameat2": "RENAME2",
             "unlinkat": "UNLINK", "openat": "CREATE"}
    changes = []
    for line in lines:
        call = calls.get(line.split("(", 1)[0])
        if (not call or call == "CREATE" and "O_EXCL" not in line
                or line != done and not re.search(r"\) += \d", line)):
            continue
        roles = [{"f.txt": "OLD", new: "NEW"}.get(name, "ASIDE" if name.startswith(
            ".stempix-") else name) for name in re.findall(r'"([^"]*)"', line)]
        changes.append(" ".join([call, *roles, "NONE"][:3]))
    return changes


def soft(place):
    questions = {}
    for (what, call, nth, done, save), question in (
            (point, question) for point in SOFT_POINTS
            for question in ("answered", "failing")):
        if question == "failing" and what not in questions:
            report(False, f"{place.name}: soft, {what}: not staged")
            continue
        day = stamp()
        new = f"f{day}.txt"
        place.fresh()
        slow_writes(place, 0)
        write(os.path.join(place.a, "f.txt"), "MINE")
        log = f"{ROOT}/soft.log"
        # The last run's log would show calls this run has not made.
        if os.path.exists(log):
            os.unlink(log)
        faults = [f"{call}:delay_enter=3000000:delay_exit=5000000:when={nth}"]
        if save:
            faults.append("renameat:delay_enter=2000000:when=1")
        if question == "failing":
            # Every question from the one after the call on: the statx
            # calls before it are those of the answered run.
            faults.append(f"statx:error=EIO:when={questions[what] + 1}+")
        process = run(place, ["f.txt"], faults, log=log)
        if save and await_call(log, "renameat", 1, False):
            replace_with(place, "f.txt", "SAVED")
        entered = await_call(log, call, nth, False)
        if entered:
            slow_writes(place, 10000)
        returned = await_call(log, call, nth, True)
        # Fast again before the run goes on, and before the disk is read.
        slow_writes(place, 0)
        server, _ = as_of(day, place.tree())
        code, err = finish(process)
        tree, err = as_of(day, place.tree(), err)
        lines = calls(log)
        if returned in lines:
            questions.setdefault(
                what, sum(l.startswith("statx(") for l in lines[:lines.index(returned)]))
        staged = bool(returned) and "= -1 EIO" in returned and done(server, new)
        # The question after the call is asked after a refresh of the
        # folder: else a client may answer from what it knew before the
        # call. (NFSv3's client itself forgets what it knew of the folder
        # after a rename or link that failed; NFSv4's does not.)
        after = lines[lines.index(returned) + 1:] if returned in lines else []
        asked = [l for l in after if l.startswith("statx(")]
        refreshed = bool(asked) and asked[0].startswith('statx(3, "", ')
        mine = [n for n, content in tree.items() if content == "MINE"]
        named = new if code == 0 else "f.txt" if "f.txt" in mine else new
        told = all(n in err for n in mine + leftovers(tree) if n != named)
        unsure = question == "answered" or "liess sich nicht feststellen" in err
        intact = "SAVED" in tree.values() if save else True
        # Where nobody else acted and each question was answered, the calls
        # that changed the folder on the server are the model's steps of
        # the way with hard links, the late one among them.
        steps = folder_changes(lines, new, returned)
        in_step = save or question == "failing" or steps == model_steps("LINK")
        print(f"     {place.name}: soft, {what}, question {question}: {returned}; "
              f"server then {sorted(server)}; exit {code}, {err.strip()!r}, {tree}",
              flush=True)
        fine = (staged and refreshed and code in (0, 2) and named in mine and told
                and unsure and intact and in_step)
        report(fine, f"{place.name}: a call done by the server but failed on the client "
               f"at {what}, the question after it {question}: the file keeps a name "
               "and every other name is told",
               f"{returned} {server} {code} {err} {tree} {steps}")
        if not fine:
            print("".join(f"       {line}\n" for line in lines), end="", flush=True)


# The file held open by another program on the same client while
# stempix renames it: the SMB server keeps a removed name of an open file
# until it is closed, and the NFS client gives it a name of its own, so the
# hidden name either went or is reported.
def held_open(place):
    if not place.link_way:
        return
    day = stamp()
    new = f"f{day}.txt"
    place.fresh()
    write(os.path.join(place.a, "f.txt"), "MINE")
    with open(os.path.join(place.a, "f.txt")) as held:
        code, err = finish(run(place, ["f.txt"]))
        during, err = as_of(day, place.tree(), err)
        held.read()
    # The NFS client removes its own name once the file is closed, in the
    # background.
    end = time.time() + 10
    after, _ = as_of(day, place.tree())
    while leftovers(after) and time.time() < end:
        time.sleep(0.2)
        after, _ = as_of(day, place.tree())
    hidden = leftovers(during)
    print(f"     {place.name}: held open: exit {code}, hidden names {hidden}", flush=True)
    # The NFS client picks its own name (.nfs...) where stempix removed one:
    # the message says that such a name stays until the file is closed.
    told = all(n in err or n.startswith(".nfs") and "(.nfs...)" in err for n in hidden)
    report(after == {new: "MINE"} and (code == 0 and not hidden or code == 2 and told),
           f"{place.name}: a file held open by another program: its hidden "
           "name went or is reported", f"{code} {err} {during} {after}")


# The folder may be written and entered but not listed (mode 0733), and
# stempix runs as another user, as mv -n could.
def unlistable(place):
    place.fresh()
    folder = os.path.join(place.a, "u.d")
    os.mkdir(folder)
    os.chmod(folder, 0o733)
    write(os.path.join(folder, "f.txt"), "MINE")
    os.chown(os.path.join(folder, "f.txt"), 65534, 65534)
    # A copy of the program that the other user may run, one per place, as
    # places are tested side by side.
    program = f"/stempix-bin/{place.name}/stempix"
    os.makedirs(os.path.dirname(program), exist_ok=True)
    shutil.copy(PROGRAM, program)
    os.chmod(os.path.dirname(program), 0o755)
    os.chmod(program, 0o755)
    day = stamp()
    result = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                             program, "f.txt"], cwd=folder,
                            capture_output=True, text=True)
    tree, _ = as_of(day, place.tree())
    report(result.returncode == 0 and tree == {"u.d": "<dir>", f"u.d/f{day}.txt": "MINE"},
           f"{place.name}: a folder that the user may not list",
           f"{result.returncode} {result.stderr} {tree}")


# Races: while stempix runs on A, the other client keeps trying to create
# the same new name exclusively on B, from a random moment in the first
# half of the run on, until it has the name or stempix has ended. Either of
# them may get the name; neither may lose what it has. On the shares the
# loopback is slowed down as a network is, which widens every window.
def races(place, rounds):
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
        day = stamp()
        new = f"f{day}.txt"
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
        # A day that began during the round gave stempix another name than
        # the other client's: they did not race, and both may succeed.
        if stamp() != day:
            print(f"     {place.name}: a round across midnight, not counted", flush=True)
            continue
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


def bench(places):
    """Times one rename by stempix and by `mv -n` in a shared folder of many
    entries, alternating, 5 of each per cell; prints the medians."""
    # SMB3 noserverino takes the placeholder way, the others the link way.
    places = [p for p in places
              if p.name in ("NFSv3", "NFSv4.2", "SMB3", "SMB3 noserverino")]
    new = f"f{stamp()}.txt"
    print("| entries | " + " | ".join(f"{p.name} stempix | {p.name} `mv -n`"
                                      for p in places) + " |")
    print("|---" * (1 + 2 * len(places)) + "|")
    for count in (1000, 10000, 50000):
        cells = []
        for place in places:
            os.makedirs(f"{place.truth}/bench", exist_ok=True)
            have = len(os.listdir(f"{place.truth}/bench"))
            for n in range(have, count):
                open(f"{place.truth}/bench/e{n:05}", "w").close()
            folder = f"{place.a}/bench"
            os.listdir(folder)
            times = {"stempix": [], "mv": []}
            for _ in range(5):
                for tool, command in (("stempix", [PROGRAM, "f.txt"]),
                                      ("mv", ["mv", "-n", "f.txt", new])):
                    write(f"{folder}/f.txt", "MINE")
                    began = time.perf_counter()
                    result = subprocess.run(command, cwd=folder, capture_output=True)
                    times[tool].append(time.perf_counter() - began)
                    if result.returncode != 0 or not os.path.exists(f"{folder}/{new}"):
                        raise RuntimeError(f"{tool} failed: {result.stderr}")
                    os.unlink(f"{folder}/{new}")
            cells += [f"{sorted(times[t])[2] * 1000:.0f} ms" for t in ("stempix", "mv")]
        print(f"| {count:,} | " + " | ".join(cells) + " |", flush=True)
    # What starting each program costs by itself here (mv and its libraries
    # come from the host's /usr over 9p, stempix is one static file).
    for tool, command in (("stempix", [PROGRAM]), ("mv", ["mv", "--version"])):
        times = []
        for _ in range(5):
            began = time.perf_counter()
            subprocess.run(command, capture_output=True)
            times.append(time.perf_counter() - began)
        print(f"starting {tool} alone: {sorted(times)[2] * 1000:.0f} ms", flush=True)
    return 0


# ext4 holds the shares' folders: inodes for the benchmark's four folders of
# 50,000 entries each, and the rest.
MAKERS = {"ext4": ["mkfs.ext4", "-q", "-N", "250000"], "xfs": ["mkfs.xfs", "-q"],
          "btrfs": ["mkfs.btrfs", "-q"], "vfat": ["mkfs.vfat"],
          "exfat": ["mkfs.exfat"]}


def mount_images(kinds):
    os.makedirs(ROOT, exist_ok=True)
    places = []
    for kind in kinds:
        maker = MAKERS[kind]
        image, mount = f"{ROOT}/{kind}.img", f"/mnt/{kind}"
        sh("truncate", "-s", "320M", image)
        sh(*maker, image)
        os.makedirs(mount, exist_ok=True)
        options = "loop,iocharset=utf8" if kind in ("vfat", "exfat") else "loop"
        sh("mount", "-o", options, image, mount)
        os.makedirs(f"{mount}/t")
        fat = kind in ("vfat", "exfat")
        places.append(Place(kind, f"{mount}/t", links=not fat, modes=not fat))
    return places


def tmpfs():
    os.makedirs("/mnt/tmpfs", exist_ok=True)
    sh("mount", "-t", "tmpfs", "tmpfs", "/mnt/tmpfs")
    return Place("tmpfs", "/mnt/tmpfs")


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


def add_system_user(name, home):
    """What useradd --system makes, in /etc/passwd and /etc/group only. The
    guest reads the host's /etc as the user who runs the emulated PC, who may
    not read /etc/shadow and /etc/gshadow, which useradd opens."""
    taken = set()
    for table in ("/etc/passwd", "/etc/group"):
        with open(table) as lines:
            for fields in (line.split(":") for line in lines):
                if len(fields) > 3 and fields[2].isdigit():
                    taken.add(int(fields[2]))
    number = next(n for n in range(999, 99, -1) if n not in taken)
    with open("/etc/group", "a") as group:
        group.write(f"{name}:x:{number}:\n")
    with open("/etc/passwd", "a") as passwd:
        passwd.write(f"{name}:x:{number}:{number}::{home}:/usr/sbin/nologin\n")


def serve_nfs(export):
    for folder in ("/var/lib/nfs/rpc_pipefs", "/var/lib/nfs/v4recovery", "/run/rpcbind"):
        os.makedirs(folder, exist_ok=True)
    for name in ("etab", "rmtab"):
        open(f"/var/lib/nfs/{name}", "a").close()
    sh("mount", "-t", "nfsd", "nfsd", "/proc/fs/nfsd")
    # What the packages' maintainer scripts make: rpcbind's user, which it
    # leaves root for, and the exports file that exportfs reads. Where the
    # host has not installed them, they are only unpacked here (vm/run -p),
    # and /etc is then writable.
    if sh("getent", "passwd", "_rpc", check=False).returncode != 0:
        add_system_user("_rpc", "/run/rpcbind")
    if not os.path.exists("/etc/exports"):
        open("/etc/exports", "a").close()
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
    os.makedirs(f"{export}/stacked", exist_ok=True)
    places.append(stacked("bindfs over NFSv4.2", "/mnt/nfs4.2a/stacked", "/mnt/nfs4.2b/stacked",
                          f"{export}/stacked", modes=True))
    places.append(soft_mount())
    return places


def soft_mount():
    """An ext4 on a device-mapper delay target, whose writes can be made
    slow, exported sync and mounted soft over NFSv3 with a short timeout
    for stempix (A), and hard for the other client (B)."""
    image = f"{ROOT}/slow.img"
    sh("truncate", "-s", "64M", image)
    loop = sh("losetup", "-f", "--show", image).stdout.strip()
    sectors = int(sh("blockdev", "--getsz", loop).stdout)
    place = Place("NFSv3 soft", "/mnt/soft-a/t", "/mnt/soft-b/t", "/mnt/slow/t", shared=True)
    place.slow = "slow"
    # Reads as they come; writes, and the flushes that commit the journal,
    # delayed by ms.
    place.table = lambda ms: f"0 {sectors} delay {loop} 0 0 {loop} 0 {ms} {loop} 0 {ms}"
    sh("dmsetup", "create", "--noudevsync", place.slow, "--table", place.table(0))
    sh("dmsetup", "mknodes", place.slow)
    sh("mkfs.ext4", "-q", f"/dev/mapper/{place.slow}")
    os.makedirs("/mnt/slow", exist_ok=True)
    # Without access times, reading the truth writes nothing.
    sh("mount", "-o", "noatime", f"/dev/mapper/{place.slow}", "/mnt/slow")
    os.makedirs(place.truth)
    sh("exportfs", "-o", "rw,sync,no_root_squash,no_subtree_check,insecure,fsid=2",
       "127.0.0.1:/mnt/slow")
    for side, options in (("a", "soft,timeo=10,retrans=1"), ("b", "hard")):
        os.makedirs(f"/mnt/soft-{side}", exist_ok=True)
        sh("mount", "-t", "nfs", "-o", f"vers=3,nolock,nosharecache,{options}",
           "127.0.0.1:/mnt/slow", f"/mnt/soft-{side}")
    return place


def stacked(name, a, b, truth, modes):
    """bindfs (FUSE) over folder a of a share's mount A: a file system
    stacked over a share, which answers from the share client's caches and
    shows stempix only FUSE. stempix cannot tell which file a name leads to
    there, and takes the placeholder way."""
    mount = "/mnt/" + name.replace(" ", "-")
    os.makedirs(mount, exist_ok=True)
    sh("bindfs", a, mount)
    return Place(name, mount, b, truth, shared=True, modes=modes, told_apart=False)


def serve_smb(shares):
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
""" + "".join(f"""[{name}]
path = {path}
read only = no
guest ok = yes
force user = root
""" for name, path in shares.items()))
    sh("smbd", "-D", "-s", config)

    def mount(name, side, extra=""):
        folder = f"/mnt/smb-{name}{side}"
        os.makedirs(folder, exist_ok=True)
        for _ in range(30):
            result = sh("mount", "-t", "cifs", f"//127.0.0.1/{name}", folder, "-o",
                        "vers=3.1.1,guest,nosharesock,noperm,closetimeo=0" + extra,
                        check=False)
            if result.returncode == 0:
                return folder
            time.sleep(1)
        log = sh("sh", "-c", f"tail -n 20 {state}/log*; dmesg | tail -n 20",
                 check=False).stdout
        raise RuntimeError(f"cannot mount the SMB share: {result.stderr}{log}")

    places = [Place("SMB3", mount("share", "a"), mount("share", "b"), shares["share"],
                    shared=True, modes=False),
              Place("SMB3 noserverino", mount("noino", "a", ",noserverino"),
                    mount("noino", "b"), shares["noino"], shared=True, modes=False,
                    told_apart=False),
              Place("SMB3 on vfat", mount("fat", "a"), mount("fat", "b"), shares["fat"],
                    links=False, shared=True, modes=False)]
    # A share of its own: the SMB3 place empties its share's whole folder.
    places.append(stacked("bindfs over SMB3", mount("stacked", "a"), mount("stacked", "b"),
                          shares["stacked"], modes=False))
    return places


def test(place):
    """Every phase that applies to place, one after the other."""
    began = time.time()
    # The two variants of the SMB share race fewer rounds: what they
    # change is the way stempix takes, which the staged cases pin down.
    rounds = max(ROUNDS // 4, 5)
    if place.shared:
        rounds = ROUNDS if place.name in ("NFSv3", "NFSv4.2", "SMB3") else ROUNDS // 3
    def raced(place):
        races(place, rounds)

    phases = [plain, staged, raced]
    # What other clients and kills do to the fallback, on the shares,
    # and on one local file system of each way with it forced.
    if place.shared or place.name in ("ext4", "vfat"):
        phases[2:2] = [other_links, new_name_taken, killed]
    if place.name.startswith(("SMB", "NFS")):
        phases.insert(-1, held_open)
    if place.name.startswith("NFS"):
        phases.insert(-1, unlistable)
    # The soft mount's disk is there for the calls that the server does late.
    if hasattr(place, "slow"):
        phases = [soft]
    phases = [p for p in phases
              if not FILTER or any(word in f"{place.name}:{p.__name__}" for word in FILTER)]
    if not phases:
        return
    for phase in phases:
        try:
            phase(place)
        except Exception as error:  # one phase's fault is reported, not fatal
            where = traceback.extract_tb(error.__traceback__)[-1]
            report(False, f"{place.name}: a phase ended early",
                   f"{error!r} at line {where.lineno}: {where.line}")
    print(f"{place.name}: {time.time() - began:.0f} s", flush=True)


def main():
    sh("ip", "link", "set", "lo", "up")
    started = time.time()
    # The servers share folders on ext4, and Samba one on vfat too.
    kinds = {"local": MAKERS, "nfs": ["ext4"], "smb": ["ext4", "vfat"]}
    images = mount_images(kinds.get(GROUP, MAKERS))
    places = []
    if GROUP in ("local", "all"):
        places += [*images, tmpfs(), overlay()]
    ext4 = "/mnt/ext4"
    if GROUP in ("nfs", "all"):
        os.makedirs(f"{ext4}/export", exist_ok=True)
        places += serve_nfs(f"{ext4}/export")
    if GROUP in ("smb", "all"):
        for folder in (f"{ext4}/smb", f"{ext4}/smb-noino", "/mnt/vfat/smb",
                       f"{ext4}/smb-stacked"):
            os.makedirs(folder, exist_ok=True)
        places += serve_smb({"share": f"{ext4}/smb", "noino": f"{ext4}/smb-noino",
                             "fat": "/mnt/vfat/smb", "stacked": f"{ext4}/smb-stacked"})
    print(f"set up in {time.time() - started:.0f} s", flush=True)
    if BENCH:
        return bench([p for p in places if p.shared])
    if any(place.shared for place in places):
        sh("tc", "qdisc", "add", "dev", "lo", "root", "netem", "delay", "2ms")
    # The shares take longest: they go first.
    with concurrent.futures.ThreadPoolExecutor(AT_A_TIME) as testers:
        list(testers.map(test, sorted(places, key=lambda place: not place.shared)))
    print(f"{passed} passed, {failed} failed")
    if not passed + failed:
        print(f"no phase holds any of {FILTER}", flush=True)
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
