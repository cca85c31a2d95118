"""Calls the run script's root-emptying function on the root named by the first argument with
every call that could delete, move, overwrite, create or run anything replaced by one that names
itself on standard error and stops the harness with exit 3. A root that must be refused, such as
one that resolves to the host's "/", can so be handed over safely: a script whose checks regressed
stops at its first deleting call instead of making it.

The calls are replaced before the script is imported, so a name the script imports on its own
(`from os import unlink`) is the replacement too. The function's refusal ends the harness as it
ends the script: one line and exit 1. The harness writes no bytecode: Python's cache of the
imported script would be a write of its own.

Usage: empty_root_harness.py ROOT [FOLDER]; the script is imported from FOLDER, the project's
scripts/ unless named (a stand-in there checks the harness itself)."""
import sys

sys.dont_write_bytecode = True

import _io  # noqa: E402
import _posixsubprocess  # noqa: E402
import builtins  # noqa: E402
import io  # noqa: E402
import os  # noqa: E402
import pathlib  # noqa: E402
import posix  # noqa: E402
import shutil  # noqa: E402
import subprocess  # noqa: E402
import types  # noqa: E402


class Stopped(Exception):
    pass


def stopped(name):
    def call(*args, **kwargs):
        sys.stderr.write("deleting call: %s%r\n" % (name, args))
        sys.stderr.flush()
        raise Stopped(name)
    return call


# os takes its calls from posix: both are replaced, for a script that imports from either.
CHANGING_OS_CALLS = ["remove", "unlink", "rmdir", "removedirs", "rename", "renames", "replace", "truncate",
                     "ftruncate", "mkdir", "makedirs", "symlink", "link", "chmod", "chown", "lchown", "utime",
                     "mkfifo", "mknod", "system", "popen", "kill", "killpg", "execv", "execve", "execvp",
                     "execvpe", "execl", "execle", "execlp", "execlpe", "spawnv", "spawnve", "spawnvp",
                     "spawnvpe", "spawnl", "spawnle", "spawnlp", "spawnlpe", "posix_spawn", "posix_spawnp",
                     "fork", "forkpty", "fchmod", "fchown", "lchmod", "setxattr", "removexattr"]
CHANGING = {
    os: CHANGING_OS_CALLS,
    posix: CHANGING_OS_CALLS,
    shutil: ["rmtree", "move", "copy", "copy2", "copyfile", "copytree", "chown"],
    subprocess: ["Popen", "run", "call", "check_call", "check_output", "getoutput", "getstatusoutput"],
    # Where every Popen and multiprocessing's spawning come to run a program.
    _posixsubprocess: ["fork_exec"],
    pathlib.Path: ["unlink", "rmdir", "rename", "replace", "write_text", "write_bytes", "mkdir", "touch",
                   "symlink_to", "hardlink_to", "chmod"],
}
for owner, names in CHANGING.items():
    for name in names:
        if hasattr(owner, name):
            setattr(owner, name, stopped("%s.%s" % (owner.__name__, name)))


class StoppedModule(types.ModuleType):
    """A module of which any use is stopped: ctypes calls any C function, unlink and fork too."""

    def __getattr__(self, name):
        stopped("%s.%s" % (self.__name__, name))()


for name in ("ctypes", "_ctypes"):
    sys.modules[name] = StoppedModule(name)


def writes(mode):
    return any(c in mode for c in "wax+")


reading_open = _io.open
os_open = posix.open


def open_for_reading(file, mode="r", *args, **kwargs):
    if writes(mode):
        stopped("open")(file, mode)
    return reading_open(file, mode, *args, **kwargs)


class FileIOForReading(_io.FileIO):
    def __init__(self, file, mode="r", *args, **kwargs):
        if writes(mode):
            stopped("FileIO")(file, mode)
        super().__init__(file, mode, *args, **kwargs)


def os_open_for_reading(path, flags, *args, **kwargs):
    if flags & (os.O_WRONLY | os.O_RDWR | os.O_TRUNC | os.O_CREAT | os.O_APPEND):
        stopped("os.open")(path, flags)
    return os_open(path, flags, *args, **kwargs)


# builtins.open, io.open and pathlib's Path.open all come to _io.open, which makes its FileIO itself.
builtins.open = io.open = _io.open = open_for_reading
io.FileIO = _io.FileIO = FileIOForReading
os.open = posix.open = os_open_for_reading

sys.path.insert(0, sys.argv[2] if len(sys.argv) > 2
                else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import instrument  # noqa: E402  (imported once every changing call is replaced)

try:
    instrument.empty_root(sys.argv[1])
except Stopped:
    sys.exit(3)
