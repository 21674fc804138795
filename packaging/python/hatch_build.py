"""Version and library for the vapoursynth-tinct wheel.

The version is project(tinct VERSION ...) in CMakeLists.txt. The library is the file named by
TINCT_PREBUILT_PLUGIN when set (./run dist packs the tested builds that way), or else built here
from the sources with CMake, the plugin alone. TINCT_WHEEL_PLATFORM sets the wheel's platform tag
(manylinux_2_34_x86_64, win_amd64); by default it is this machine's.
"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
from pathlib import Path

from hatchling.builders.hooks.plugin.interface import BuildHookInterface
from hatchling.metadata.plugin.interface import MetadataHookInterface


def source_dir(root):
    """The CMake project: the source distribution's root, or the repository above packaging/python."""
    root = Path(root)
    for candidate in (root, root.parent.parent):
        if (candidate / "CMakeLists.txt").is_file() and (candidate / "plugin").is_dir():
            return candidate
    raise RuntimeError(f"no tinct sources found at {root} or two folders above")


def project_version(root):
    text = (source_dir(root) / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(tinct\s+VERSION\s+([0-9][0-9.]*)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt states no project(tinct VERSION ...)")
    return match.group(1)


class TinctMetadataHook(MetadataHookInterface):
    def update(self, metadata):
        metadata["version"] = project_version(self.root)


class TinctBuildHook(BuildHookInterface):
    def initialize(self, version, build_data):
        if self.target_name != "wheel":
            return
        self._build_dir = None
        prebuilt = os.environ.get("TINCT_PREBUILT_PLUGIN")
        library = Path(prebuilt) if prebuilt else self._build_from_source()
        if not library.is_file():
            raise RuntimeError(f"no plugin library at {library}")
        name = "tinct.dll" if library.suffix.lower() == ".dll" else "libtinct.so"
        build_data["force_include"][str(library)] = f"vapoursynth/plugins/{name}"
        build_data["pure_python"] = False
        platform = os.environ.get("TINCT_WHEEL_PLATFORM") or sysconfig.get_platform()
        platform = platform.replace("-", "_").replace(".", "_")
        # Any CPython 3 (the plugin has no Python in it); the core's own wheel asks for 3.12.
        build_data["tag"] = f"py3-none-{platform}"

    def _build_from_source(self):
        cmake = shutil.which("cmake")
        if not cmake:
            raise RuntimeError("building vapoursynth-tinct from source needs CMake 3.22 or later on the PATH")
        self._build_dir = tempfile.mkdtemp(prefix="tinct-wheel-")
        configure = [
            cmake, "-S", str(source_dir(self.root)), "-B", self._build_dir,
            "-DCMAKE_BUILD_TYPE=Release",
            "-DTINCT_BUILD_CLI=OFF", "-DTINCT_BUILD_TESTS=OFF", "-DTINCT_BUILD_FREI0R=OFF",
        ]
        if sys.platform.startswith("linux"):
            # The C++ runtime inside the library: it then needs only the C library (manylinux).
            configure.append("-DTINCT_STATIC_LIBSTDCXX=ON")
        subprocess.run(configure, check=True)
        subprocess.run([cmake, "--build", self._build_dir, "--target", "tinct_plugin",
                        "--parallel", str(os.cpu_count() or 2)], check=True)
        for name in ("libtinct.so", "tinct.dll"):
            found = list(Path(self._build_dir, "plugin").rglob(name))
            if found:
                return found[0]
        raise RuntimeError("the build made no plugin library")

    def finalize(self, version, build_data, artifact_path):
        if getattr(self, "_build_dir", None):
            shutil.rmtree(self._build_dir, ignore_errors=True)
