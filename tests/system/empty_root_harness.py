"""Calls the run script's root-emptying function on the root named by the first argument with
every call that could delete, move, overwrite or run anything replaced by one that names itself on
standard error and raises. A root that must be refused, such as one that resolves to the host's
"/", can so be handed over safely: a script whose checks regressed stops at its first deleting
call instead of making it."""
import builtins
import os
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import instrument  # noqa: E402  (found through the path set just above)


class Stopped(Exception):
    pass


def stopped(name):
    def call(*args, **kwargs):
        sys.stderr.write("deleting call: %s%r\n" % (name, args))
        sys.stderr.flush()
        raise Stopped(name)
    return call


DELETING = {
    os: ["remove", "unlink", "rmdir", "removedirs", "rename", "renames", "replace", "truncate", "system",
         "execv", "execve", "execvp", "execvpe", "posix_spawn", "posix_spawnp", "fork"],
    shutil: ["rmtree", "move", "copyfile", "copytree"],
    subprocess: ["Popen"],
    pathlib.Path: ["unlink", "rmdir", "rename", "replace", "write_text", "write_bytes"],
}
for owner, names in DELETING.items():
    for name in names:
        setattr(owner, name, stopped("%s.%s" % (owner.__name__, name)))

reading_open = builtins.open
os_open = os.open


def open_for_reading(file, mode="r", *args, **kwargs):
    if any(c in mode for c in "wax+"):
        stopped("open")(file, mode)
    return reading_open(file, mode, *args, **kwargs)


def os_open_for_reading(path, flags, *args, **kwargs):
    if flags & (os.O_WRONLY | os.O_RDWR | os.O_TRUNC | os.O_CREAT):
        stopped("os.open")(path, flags)
    return os_open(path, flags, *args, **kwargs)


builtins.open = open_for_reading
os.open = os_open_for_reading

instrument.empty_root(sys.argv[1])
