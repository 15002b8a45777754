#!/usr/bin/env bash
# The AppStream metadata validates offline and describes this version.
. "$(dirname "$0")/lib.sh"
need appstreamcli appstream
meta=$LUMOVAR_PACKAGE_DIR/$LUMOVAR_APP_ID.metainfo.xml

report=$(appstreamcli validate --no-net "$meta" 2>&1) || fail "appstreamcli validate: $report"

has() { grep -qF -- "$1" "$meta" || fail "missing $1"; }
has "<id>$LUMOVAR_APP_ID</id>"
has "<launchable type=\"desktop-id\">$LUMOVAR_APP_ID.desktop</launchable>"
has "<release version=\"$PROJECT_VERSION\""
has '<content_rating type="oars-'
has '<summary>'
has '<description>'
grep -qE '<caption>[^<]+</caption>' "$meta" || fail "the screenshot has no caption"
grep -qE '<image>https?://[^<]+</image>' "$meta" || fail "the screenshot has no image URL"
[ "$(grep -c '<release ' "$meta")" = 1 ] || fail "want exactly one release"
# The desktop entry that the launchable names is the one that gets installed.
[ -f "$LUMOVAR_PACKAGE_DIR/$LUMOVAR_APP_ID.desktop" ] || fail "no desktop entry $LUMOVAR_APP_ID.desktop"
finish
