// The crew's console. The token comes in the address's fragment, which no
// request carries; it stays in this tab (sessionStorage) and signs every
// request with the key it gives (TweetNaCl's Ed25519), as the show checks.
(function () {
  "use strict";
  var $ = function (id) { return document.getElementById(id); };
  var encoder = new TextEncoder();

  function takeToken() {
    var match = /(?:^#|&)token=([^&]*)/.exec(location.hash);
    if (match) {
      sessionStorage.setItem("interlude-token", decodeURIComponent(match[1]));
      history.replaceState(null, "", location.pathname);
    }
    return sessionStorage.getItem("interlude-token");
  }

  function base64url(bytes) {
    var text = "";
    for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
    return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  var token = takeToken();
  var keys = token ? nacl.sign.keyPair.fromSeed(nacl.hash(encoder.encode(token)).subarray(0, 32)) : null;
  // The show's clock less ours, from its answers: a phone whose clock is
  // off still signs with the show's time.
  var clockOffset = 0;
  var lastHeard = 0;
  var shownAt = 0;  // when the show was as the page shows it
  var refused = false;
  var status = null;

  function sign(method, path, body) {
    var time = String(Math.floor(Date.now() / 1000 + clockOffset));
    var nonce = base64url(nacl.randomBytes(16));
    var text = "interlude-console-1\n" + method + "\n" + path + "\n" + time + "\n" + nonce + "\n" + body;
    var signature = nacl.sign.detached(encoder.encode(text), keys.secretKey);
    return { "X-Interlude-Time": time, "X-Interlude-Nonce": nonce, "X-Interlude-Signature": base64url(signature) };
  }

  // One signed request; resolves with {code, json}, or {code: 0} when the
  // show did not answer. A refusal for the time is tried once more, with
  // the show's time.
  function request(method, path, body, retried) {
    var headers = sign(method, path, body || "");
    if (body) headers["Content-Type"] = "application/json";
    var controller = new AbortController();
    var timer = setTimeout(function () { controller.abort(); }, 5000);
    return fetch(path, { method: method, headers: headers, body: body || undefined,
                         cache: "no-store", signal: controller.signal })
      .then(function (response) {
        return response.json().then(function (json) { return { code: response.status, json: json }; });
      })
      .catch(function () { return { code: 0, json: {} }; })
      .then(function (answer) {
        clearTimeout(timer);
        if (typeof answer.json.server_time === "number") {
          var offset = answer.json.server_time - Date.now() / 1000;
          if (Math.abs(offset - clockOffset) > 2) clockOffset = offset;
        }
        var late = answer.code === 401 && /too old|future/.test(answer.json.error || "");
        if (late && !retried) return request(method, path, body, true);
        return answer;
      });
  }

  function showRefusal(title, text) {
    refused = true;
    $("refusal").hidden = false;
    $("refusal-title").textContent = title;
    $("refusal-text").textContent = text;
    setLink("refused", "refused");
    document.querySelector("main").hidden = true;
  }

  // How the show answers: "live", "waiting" (not yet, or busy), "lost" (it
  // stopped answering: what the page shows is from then), "refused".
  function setLink(kind, text) {
    $("link").className = "link " + (kind === "refused" ? "lost" : kind);
    $("link").textContent = text;
    var lost = kind === "lost";
    document.body.classList.toggle("lost-show", lost);
    $("lost").hidden = !lost;
    if (lost) $("lost").textContent = text.charAt(0).toUpperCase() + text.slice(1) + ": what this page shows is from " + (shownAt ? new Date(shownAt).toLocaleTimeString([], { hour12: false }) : "before") + ".";
  }

  function clockText(seconds) {
    var s = Math.max(0, Math.ceil(seconds));
    var two = function (n) { return (n < 10 ? "0" : "") + n; };
    var h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60;
    return s >= 6000 ? two(h) + ":" + two(m) + ":" + two(s % 60) : two(Math.floor(s / 60)) + ":" + two(s % 60);
  }

  function showStatus(s) {
    status = s;
    $("clock").textContent = s.clock;
    $("state").textContent = s.state;
    $("state").className = "state " + s.state;
    $("end").textContent = s.break_end ? "ends at " + s.break_end : "the show's own length";
    $("scene").textContent = s.scene || "…";
    $("pass").textContent = s.passes > 0 ? (s.pass > 0 ? s.pass + " of " + s.passes : "outside the loop, " + s.passes + " planned") : "plays as written";
    $("show-time").textContent = clockText(s.show_time);
    $("hold").textContent = s.state === "held" ? "release" : "hold";
    $("hold").dataset.command = s.state === "held" ? "release" : "hold";
    drawPlan(s);
  }

  function drawPlan(s) {
    var plan = $("plan");
    var pieces = s.plan || [];
    var total = pieces.length ? pieces[pieces.length - 1].show_to : 0;
    var key = pieces.map(function (p) { return p.show_to + p.what; }).join("|");
    if (plan.dataset.key !== key) {
      plan.querySelectorAll(".piece").forEach(function (e) { e.remove(); });
      pieces.forEach(function (p, i) {
        var piece = document.createElement("div");
        piece.className = "piece" + (i === 0 ? " opening" : i === pieces.length - 1 ? " ending" : /cut/.test(p.what) ? " cut" : "");
        piece.style.flexGrow = String(Math.max(0, p.show_to - p.show_from));
        piece.title = clockText(p.show_from) + "–" + clockText(p.show_to) + ": " + p.what;
        plan.appendChild(piece);
      });
      plan.dataset.key = key;
    }
    var now = total > 0 ? Math.min(1, s.show_time / total) : 0;
    $("now-mark").style.left = "calc(" + (now * 100).toFixed(2) + "% - 1px)";
    var here = pieces.filter(function (p) { return s.show_time >= p.show_from && s.show_time < p.show_to; })[0];
    $("stretch").textContent = here ? "now: " + here.what + " (until " + clockText(here.show_to) + " of show time)" : "";
  }

  function poll() {
    if (refused) return;
    request("GET", "/api/status").then(function (answer) {
      if (answer.code === 200) {
        lastHeard = Date.now();
        shownAt = lastHeard - 1000 * answer.json.age;
        showStatus(answer.json);
        if (answer.json.age > 3) setLink("lost", "the show is not answering");
        else setLink("live", "live");
      } else if (answer.code === 401) {
        showRefusal("The show refuses this page's token", answer.json.error + ". Open the address the show printed when it started, with its token, in a new tab.");
      } else if (answer.code !== 0 && answer.json.error) {
        setLink("waiting", answer.json.error);
      }
    });
  }

  function checkSilence() {
    if (!refused && lastHeard && Date.now() - lastHeard > 3000) {
      setLink("lost", "the show is not answering (" + Math.round((Date.now() - lastHeard) / 1000) + " s)");
    }
  }

  function say(kind, text) {
    $("answer").className = "answer " + kind;
    $("answer").textContent = text;
  }

  function send(command, value, label) {
    post("/api/command", JSON.stringify(value ? { command: command, value: value } : { command: command }), label);
  }

  function post(path, body, label) {
    say("", label + "…");
    request("POST", path, body).then(function (answer) {
      if (answer.code === 200) {
        showStatus(answer.json);
        say("done", label + ": " + (answer.json.said || "done"));
      } else if (answer.code === 0) {
        say("refused", label + ": the show did not answer");
      } else {
        say("refused", label + ": refused: " + answer.json.error);
        if (answer.code === 401 && !/too old|future|replayed/.test(answer.json.error)) {
          showRefusal("The show refuses this page's token", answer.json.error);
        }
      }
    });
  }

  // A command that can shorten the break asks "sure?" first: a second tap
  // within four seconds sends it.
  function confirmThen(button, label, action) {
    if (button.classList.contains("sure")) {
      clearTimeout(button.sureTimer);
      button.classList.remove("sure");
      button.textContent = button.dataset.label;
      action();
      return;
    }
    button.dataset.label = button.textContent;
    button.classList.add("sure");
    button.textContent = "sure? " + label;
    button.sureTimer = setTimeout(function () {
      button.classList.remove("sure");
      button.textContent = button.dataset.label;
    }, 4000);
  }

  document.querySelectorAll(".buttons button").forEach(function (button) {
    button.addEventListener("click", function () {
      var command = button.dataset.command, value = button.dataset.value;
      var label = button.dataset.label && button.classList.contains("sure") ? button.dataset.label : button.textContent;
      var go = function () { send(command, value, label); };
      if (button.hasAttribute("data-shortens")) confirmThen(button, label, go);
      else go();
    });
  });

  $("until-form").addEventListener("submit", function (event) {
    event.preventDefault();
    var value = $("until").value;
    if (!/^\d\d:\d\d(:\d\d)?$/.test(value)) return;
    var button = $("until-send");
    confirmThen(button, "end at " + value, function () { send("until", value, "end at " + value); });
  });

  // The scroller's message, for this run: the show checks it as it checks
  // its scroller.txt.
  $("message-form").addEventListener("submit", function (event) {
    event.preventDefault();
    var text = $("message").value;
    if (!text.trim()) return;
    var body = JSON.stringify({ text: text });
    // The show takes a body of 4 KiB at most.
    if (new TextEncoder().encode(body).length > 4096) {
      say("refused", "message: too long (the show takes 4 KiB, some 4,000 letters)");
      return;
    }
    post("/api/message", body, "message");
  });

  if (!keys) {
    showRefusal("No token", "Open the address the show printed when it started: it ends in #token=…");
    return;
  }
  poll();
  setInterval(poll, 1000);
  setInterval(checkSilence, 1000);
})();
