// Plays the show's recording (an asciicast that recording.js hands over as
// text) in a terminal of 80 by 25 cells, at the recording's own times from
// the moment the page opens. The page needs no server: everything it loads
// stands beside it.
//
// From the keyboard: F switches full screen on and off wherever the focus
// is; Tab and Shift-Tab go through "Play again" (at the end), "Full screen"
// and the recording's link, and Enter or Space acts on each. The terminal
// takes no input and never keeps the focus. To a screen reader the picture
// is an image named by what the show does; "Play again", which goes as the
// show starts over, hands the focus to it.
'use strict';

(function () {
  const columns = 80;
  const rows = 25;

  // The PC's sixteen text colours; the show itself uses light grey on black.
  const theme = {
    foreground: '#aaaaaa',
    background: '#000000',
    cursor: '#aaaaaa',
    cursorAccent: '#000000',
    black: '#000000',
    red: '#aa0000',
    green: '#00aa00',
    yellow: '#aa5500',
    blue: '#0000aa',
    magenta: '#aa00aa',
    cyan: '#00aaaa',
    white: '#aaaaaa',
    brightBlack: '#555555',
    brightRed: '#ff5555',
    brightGreen: '#55ff55',
    brightYellow: '#ffff55',
    brightBlue: '#5555ff',
    brightMagenta: '#ff55ff',
    brightCyan: '#55ffff',
    brightWhite: '#ffffff',
  };

  // Fonts that hold the box-drawing and block glyphs of code page 437.
  const fontFamily = '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, "Courier New", monospace';
  const baseFontSize = 16;

  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const message = document.getElementById('message');
  const again = document.getElementById('again');
  const full = document.getElementById('full');

  class UnplayableRecording extends Error {}

  // The clock the show is played by, in milliseconds. A test may hand the
  // page its own (window.tmorphClock, set before this script runs) to move
  // the time on by itself.
  const browserClock = {
    now: () => performance.now(),
    after: (milliseconds, action) => setTimeout(action, milliseconds),
    cancel: (timer) => clearTimeout(timer),
  };
  const clock = window.tmorphClock ?? browserClock;

  function say(text) {
    message.textContent = text;
    message.hidden = false;
    document.body.classList.add('failed');
  }

  // The recording as output events in time order, each {time, data}, with
  // time in seconds. Throws UnplayableRecording saying what is wrong.
  function readRecording(text) {
    if (typeof text !== 'string') {
      throw new UnplayableRecording(
        'The show cannot be played: its recording (recording.js, beside this page) could not be loaded.');
    }
    const damaged = (why) =>
      new UnplayableRecording(`The show cannot be played: its recording is damaged (${why}).`);
    const lines = text.split('\n');
    if (lines[lines.length - 1] === '') lines.pop();
    if (lines.length === 0) throw damaged('it is empty');
    let header;
    try {
      header = JSON.parse(lines[0]);
    } catch (error) {
      throw damaged('its first line is no asciicast header');
    }
    if (header === null || typeof header !== 'object' || header.version !== 2) {
      throw damaged('it is not an asciicast of version 2');
    }
    if (header.width !== columns || header.height !== rows) {
      throw damaged(`it is for ${header.width} by ${header.height} cells, not ${columns} by ${rows}`);
    }
    const events = [];
    let previous = 0;
    for (let i = 1; i < lines.length; ++i) {
      let event;
      try {
        event = JSON.parse(lines[i]);
      } catch (error) {
        throw damaged(`line ${i + 1} is not JSON`);
      }
      const [time, code, data] = Array.isArray(event) ? event : [];
      if (!Array.isArray(event) || event.length !== 3 || typeof time !== 'number' ||
          typeof code !== 'string' || typeof data !== 'string' || !(time >= previous)) {
        throw damaged(`line ${i + 1} is not an event in time order`);
      }
      previous = time;
      if (code === 'o') events.push({time, data});
    }
    if (events.length === 0) throw damaged('it holds no output');
    return events;
  }

  function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }

  class Player {
    constructor(terminal, events) {
      this.terminal = terminal;
      this.events = events;
      this.length = events[events.length - 1].time;
      this.timer = null;
      this.next = 0;
      this.startedAt = 0;
    }

    // From the start, at the recording's own times.
    play() {
      this.stop();
      this.rewind();
      this.startedAt = clock.now();
      this.tick();
    }

    stop() {
      if (this.timer !== null) clock.cancel(this.timer);
      this.timer = null;
    }

    rewind() {
      this.terminal.reset();
      this.next = 0;
      again.hidden = true;
    }

    // Writes what is due and waits for the next event. A wake-up set for an
    // event's time writes that event even when the clock reads a hair
    // earlier (rounding, a coarse clock), so that it never waits for
    // nothing again and again.
    tick(setFor = 0) {
      this.timer = null;
      const elapsed = Math.max((clock.now() - this.startedAt) / 1000, setFor);
      const due = this.takeUntil(elapsed);
      if (due !== '') this.terminal.write(due);
      if (this.next < this.events.length) {
        const next = this.events[this.next].time;
        this.timer = clock.after(Math.max(0, (next - elapsed) * 1000), () => this.tick(next));
      } else {
        this.ended();
      }
    }

    // Everything due by the given time that has not been written yet.
    takeUntil(seconds) {
      let bytes = '';
      while (this.next < this.events.length && this.events[this.next].time <= seconds) {
        bytes += this.events[this.next++].data;
      }
      return bytes;
    }

    ended() {
      again.hidden = false;
    }

    // Stops playing and shows the picture at the given time; resolves once
    // the terminal has taken it in and drawn it.
    async showAt(seconds) {
      this.stop();
      this.rewind();
      await new Promise((resolve) => this.terminal.write(this.takeUntil(seconds), resolve));
      if (this.next >= this.events.length) this.ended();
      await nextFrame();
      await nextFrame();
    }
  }

  // The 80 by 25 cells as large as the window allows: the font size that
  // comes closest, then a scale for the rest.
  function fit(terminal) {
    const measure = () => {
      screen.style.transform = 'none';
      return screen.getBoundingClientRect();
    };
    const room = stage.getBoundingClientRect();
    if (room.width <= 0 || room.height <= 0) return;
    terminal.options.fontSize = baseFontSize;
    let size = measure();
    const fontSize = Math.max(6, Math.floor(baseFontSize * Math.min(room.width / size.width,
                                                                    room.height / size.height)));
    terminal.options.fontSize = fontSize;
    size = measure();
    const scale = Math.min(room.width / size.width, room.height / size.height);
    const left = (room.width - size.width * scale) / 2;
    const top = (room.height - size.height * scale) / 2;
    screen.style.transform = `translate(${left}px, ${top}px) scale(${scale})`;
  }

  function toggleFullWindow() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  // The terminal only shows a picture: its hidden input field is left out of
  // the Tab order and gives the focus up as soon as it gets it (a click on
  // the picture), so that Tab and the page's keys work from there too.
  function keepFocusOffTerminal(terminal) {
    const input = terminal.textarea;
    if (!input) return;
    input.tabIndex = -1;
    input.setAttribute('aria-hidden', 'true');
    input.addEventListener('focus', () => input.blur());
  }

  // The picture takes the focus only from "Play again", which hides as the
  // show starts over, so that the focus does not fall back to the page's
  // body; once it leaves, a click on the picture again leaves it alone.
  function focusPicture() {
    screen.tabIndex = -1;
    screen.addEventListener('blur', () => screen.removeAttribute('tabindex'), {once: true});
    screen.focus();
  }

  function handleKeys(link) {
    // Seen before anything on the page can take the key away.
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey || event.repeat) return;
      if (event.key === 'f' || event.key === 'F') {
        event.preventDefault();
        toggleFullWindow();
      }
    }, true);
    // Space follows the link as Enter does, as on the buttons beside it.
    link.addEventListener('keydown', (event) => {
      if (event.key === ' ' && !event.ctrlKey && !event.metaKey && !event.altKey) {
        event.preventDefault();
        link.click();
      }
    });
  }

  function start() {
    if (typeof Terminal !== 'function') {
      throw new UnplayableRecording(
        'The show cannot be played: its terminal (xterm.js, beside this page) could not be loaded.');
    }
    const events = readRecording(window.tmorphRecording);
    const terminal = new Terminal({
      cols: columns,
      rows,
      scrollback: 0,
      disableStdin: true,
      fontFamily,
      fontSize: baseFontSize,
      lineHeight: 1,
      letterSpacing: 0,
      customGlyphs: true,
      drawBoldTextInBrightColors: false,
      cursorStyle: 'underline',
      cursorInactiveStyle: 'underline',
      cursorBlink: true,
      theme,
    });
    terminal.open(screen);
    keepFocusOffTerminal(terminal);
    // The terminal draws no cursor at all before it first has had the focus;
    // it gives it up at once.
    terminal.focus();
    const player = new Player(terminal, events);

    const refit = () => fit(terminal);
    refit();
    window.addEventListener('resize', refit);
    document.addEventListener('fullscreenchange', () => {
      full.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
      refit();
    });
    if (document.fullscreenEnabled) {
      full.addEventListener('click', toggleFullWindow);
    } else {
      full.hidden = true;
    }
    again.addEventListener('click', () => {
      player.play();
      focusPicture();
    });
    handleKeys(document.getElementById('download'));

    // For tests: the terminal, the recording's
    // length in seconds, and the picture at any time.
    window.tmorphShow = {
      terminal,
      length: player.length,
      showAt: (seconds) => player.showAt(seconds),
    };
    player.play();
  }

  try {
    start();
  } catch (error) {
    say(error instanceof UnplayableRecording ? error.message :
        `The show cannot be played: ${error.message}`);
  }
})();
