"""How the whole-run scripts start the binary.

As it is, with an environment of PATH and the support address alone; or a
Windows build under an emulator (wine, --emulator), which also gets wine's
own variables, and each one-letter folder of the folder it runs in named as
its drive (ATTXFER_DRIVE_X, on wine's drive Z:, which is the Linux root): a
Windows build's DOS drives are the machine's own unless a variable names a
folder, where the Linux build finds the folder c by itself. The folders it
leaves are checked on Linux either way.
"""

import os
import subprocess


def run(binary, folder, emulator=None, timeout=600, env=None):
    """Runs the binary in `folder`; returns the subprocess.CompletedProcess.

    `env` is its environment (by default PATH and the support address).
    """
    if env is None:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "ATTXFER_SUPPORT_ADDRESS": "help@example.net"}
    env = dict(env)
    command = [binary]
    if emulator:
        command = emulator.split() + command
        for name, value in os.environ.items():
            if name.startswith("WINE") or name in ("HOME", "USER"):
                env[name] = value
        for name in sorted(os.listdir(folder)):
            full = os.path.join(os.path.abspath(folder), name)
            if len(name) == 1 and name.isalpha() and os.path.isdir(full):
                env.setdefault("ATTXFER_DRIVE_" + name.upper(), "Z:" + full)
    return subprocess.run(command, cwd=folder, env=env, capture_output=True,
                          timeout=timeout)
