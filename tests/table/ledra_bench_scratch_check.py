"""Runs the Ledra benchmark program small, with its scratch directory under a fresh temporary
directory, and checks that it leaves nothing behind there.

Usage: ledra_bench_scratch_check.py <bench_ledra program>
"""
import os
import subprocess
import sys
import tempfile


def main() -> int:
    program = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="ledra_bench_check_") as tmp:
        env = dict(os.environ, TMPDIR=tmp, VANTREL_BENCH_ROWS="1000")
        run = subprocess.run(
            [program, "--benchmark_filter=Ledra|Cp", "--benchmark_min_time=0.001"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
        if run.returncode != 0:
            print(run.stdout)
            print(f"the benchmark program failed with exit status {run.returncode}")
            return 1
        # Every benchmark that makes a scratch file ran.
        for name in ("BM_WriteLedra", "BM_WriteLedraWithoutCommit", "BM_CopyFileWithCp", "BM_OpenLedra",
                     "BM_ReadLedra"):
            if name not in run.stdout:
                print(run.stdout)
                print(f"{name} did not run")
                return 1
        left = []
        for root, dirs, files in os.walk(tmp):
            left += [os.path.join(root, d) for d in dirs] + [os.path.join(root, f) for f in files]
        if left:
            print("left behind in the temporary directory:")
            for path in sorted(left):
                size = os.path.getsize(path) if os.path.isfile(path) else 0
                print(f"  {path} ({size} bytes)")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
