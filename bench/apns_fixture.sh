# Sourced by the APNs benchmark scripts: one device with one Live Activity token in "$work/devices.json", and
# a provider key in "$work/key.p8" (P-256, as APNs issues them). Sets `device` and `activity`.
device=$(printf 'a%.0s' $(seq 64))
activity=$(printf 'b%.0s' $(seq 64))
cat >"$work/devices.json" <<JSON
{"devices": [{"token": "$device", "bundleId": "com.example.app", "device": "iphone-6.1", "locale": "en_US",
  "timeZone": "UTC", "languages": "en", "activityTokens": ["$activity"]}]}
JSON
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/key.p8" 2>/dev/null
