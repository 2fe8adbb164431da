From carol@example.com Mon Dec 21 09:15:00 2026 remote from gateway
Content-Type: text/plain; charset="us-ascii"
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit
From: Carol <carol@example.com>
To: user@example.org
Subject: Lunch?
Date: Mon, 21 Dec 2026 11:00:00 +0000

Lunch at noon?

Carol
