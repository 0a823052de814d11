import { render } from "preact";
import { pageClock } from "./model/clock";
import { App } from "./screens/App";
import "./styles.css";

render(<App clock={pageClock()} />, document.getElementById("root")!);
