From sender Tue Dec 22 10:00:00 2026 remote from mailhost
 
 
 
X-Mailer: MIME::Lite 3.033 (F2.85; T2.24; A2.21; B3.16; Q3.16)
Date: Fri, 25 Dec 2026 09:28:20 +0000
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm16] MIME::Lite test

 

--_----------=_179819090066590
 
 
 

Hello,
see the files.

--_----------=_179819090066590
 

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: words.txt                                         
 
Content-Disposition: attachment; filename="words.txt"
Content-Transfer-Encoding: 7bit
Content-Type: text/plain; name="words.txt"

invoice mail budget draft notes notes mail attachment table
table quarter draft invoice review draft review table review
spool notes table draft mail attachment review draft table table
quarter draft spool quarter attachment invoice quarter review

--_----------=_179819090066590--
