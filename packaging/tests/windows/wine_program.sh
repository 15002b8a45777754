#!/usr/bin/env bash
# Runs the Windows program LUMOVAR_WINE_PROGRAM under Wine with these
# arguments, standing in for a native program in the shared checks.
exec "${LUMOVAR_WINE:?}" "${LUMOVAR_WINE_PROGRAM:?}" "$@"
