#!/usr/bin/env bash
# What the window's enlargement costs: the assistant's idle CPU and its peak
# memory with the real SDL window at scale 2 beside scale 1, on one virtual
# X display of 2048 x 1536 (Xvfb). Goal: scale 2 at most 1.2 x the CPU and
# 10 MiB more memory. The measuring is bench/window_cost.sh's.
# Usage: bench/window_scale_cost.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
exec bash "$(dirname "$0")/window_cost.sh" "${1:-build}" "${2:-3}" scale1 scale2 2048x1536
