// A backend's push code against `widget-host apns`, through @parse/node-apn (installed at run time by
// bench/apns_client_compat.sh): the library is configured with the gateway's address and CA alone, as a
// staging backend would be. It starts a lesson Live Activity, updates it three times (the second update's
// content state is one the phone drops), ends it, and sends an alert with media (mutable-content); then it
// reads the inspection API and checks that every push was answered 200, the phone's verdicts and the
// delivered notification with its attachment. Prints one JSON report; exits 1 on a failed check.
'use strict';
const apn = require('@parse/node-apn');
const crypto = require('crypto');

const [gateway, ca, key, keyId, teamId, inspect, device, activity, media, mediaSha256] = process.argv.slice(2);
const { hostname, port } = new URL(gateway);
const provider = new apn.Provider({
  address: hostname,
  port: Number(port),
  ca,
  token: { key, keyId, teamId },
  production: false,
});
const topic = 'com.example.app';
const now = Math.floor(Date.now() / 1000);

function liveActivity(event, contentState, at, extra = {}) {
  const note = new apn.Notification();
  note.topic = `${topic}.push-type.liveactivity`;
  note.pushType = 'liveactivity';
  note.priority = 10;
  note.event = event;
  note.timestamp = at;
  note.contentState = contentState;
  Object.assign(note, extra);
  return note;
}

const pushes = [
  ['start', liveActivity('start', { progress: 0.1 }, now - 40, {
    attributesType: 'FinishLessonActivityAttributes',
    attributes: { book_id: 'b1', book_title: 'Deep Work', did_hit_streak_today: true, current_streak: 12 },
    alert: { title: 'Finish your lesson', body: 'Go on.' },
  })],
  ['update', liveActivity('update', { progress: 0.4 }, now - 30)],
  ['update the phone drops', liveActivity('update', { percent: 60 }, now - 20)],
  ['update', liveActivity('update', { progress: 0.8 }, now - 10)],
  ['end', liveActivity('end', { progress: 1.0 }, now - 5)],
];
const alert = new apn.Notification();
alert.topic = topic;
alert.pushType = 'alert';
alert.alert = { title: 'Lesson', body: 'A new cover' };
alert.mutableContent = 1;
alert.payload = { ab: { att: { url: media, type: 'png' } } };

const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

async function send(name, note, token) {
  const result = await provider.send(note, token);
  check(result.sent.length === 1, `${name}: not answered 200: ${JSON.stringify(result.failed)}`);
  return { name, apnsId: result.sent.length ? result.sent[0]['apns-id'] : null };
}

async function inspectJson(path) {
  const response = await fetch(inspect + path);
  check(response.status === 200, `GET ${path}: ${response.status}`);
  return response.json();
}

(async () => {
  const sent = [];
  for (const [name, note] of pushes) sent.push(await send(name, note, activity));
  sent.push(await send('alert with media', alert, device));
  provider.shutdown();

  // Every push to the activity, answered 200, with the phone's verdict: the one it drops says so.
  const recorded = (await inspectJson(`/v1/tokens/${activity}/pushes`)).pushes;
  const verdicts = sent.slice(0, pushes.length).map(push => {
    const entry = recorded.find(r => r.apnsId === push.apnsId) || {};
    return { name: push.name, apnsId: push.apnsId, status: entry.status, verdict: entry.verdict };
  });
  for (const v of verdicts) {
    check(v.status === 200, `${v.name}: recorded status ${v.status}`);
    const expected = v.name === 'update the phone drops' ? 'dropped' : 'accepted';
    check(v.verdict === expected, `${v.name}: verdict ${v.verdict}, not ${expected}`);
  }
  // A second after the last push reached the gateway (its clock is the system's here).
  const after = Math.floor(Date.now() / 1000) + 1;
  const ended = await inspectJson(`/v1/tokens/${activity}/activity?at=${after}`);
  const state = ended.moments && ended.moments[0] && ended.moments[0].state;
  check(state === 'ended', `the activity at the end: ${state}`);
  const picture = await fetch(`${inspect}/v1/tokens/${activity}/now.png?presentation=lock-screen`);
  check(picture.status === 200 && picture.headers.get('content-type') === 'image/png',
    `now.png: ${picture.status}`);

  // The alert went through the notification service, its media attached, readable back byte for byte.
  let notification;
  for (let attempt = 0; attempt < 300; ++attempt) {
    const listed = (await inspectJson(`/v1/tokens/${device}/notifications`)).notifications;
    notification = listed.find(n => n.apnsId === sent[sent.length - 1].apnsId);
    if (notification && notification.state !== 'pending') break;
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  check(notification && notification.state === 'delivered', `the alert: ${JSON.stringify(notification)}`);
  const attachment = notification && notification.attachments[0];
  check(attachment && attachment.sha256 === mediaSha256, `the attachment: ${JSON.stringify(attachment)}`);
  if (attachment && attachment.href) {
    const bytes = Buffer.from(await (await fetch(inspect + attachment.href)).arrayBuffer());
    check(crypto.createHash('sha256').update(bytes).digest('hex') === mediaSha256,
      'the attachment read back differs from the media served');
  }
  console.log(JSON.stringify({ library: `@parse/node-apn ${require('@parse/node-apn/package.json').version}`,
    verdicts, activityAtTheEnd: state, alert: notification && { state: notification.state, attachment },
    failures }, null, 2));
  process.exit(failures.length ? 1 : 0);
})().catch(error => {
  console.error(error);
  process.exit(1);
});
