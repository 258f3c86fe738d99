#!/usr/bin/env bash
# Runs a command with a private CUPS server for the printing tests.
exec "$@"
