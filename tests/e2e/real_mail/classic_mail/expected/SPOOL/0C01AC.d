 
 
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm02] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============9193482848049000439==
 
 
 

Hello,
the files are attached.


 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: readme.txt                                        
 
Content-Type: text/plain; charset="us-ascii"; name="readme.txt"
Content-Disposition: attachment; filename="readme.txt"

quarter notes mail review notes mail figure draft attachment
attachment mail figure attachment draft table budget attachment
spool quarter figure quarter spool figure mail attachment mail
invoice figure mail figure report table table notes draft invoice
figure mail draft draft notes notes attachment figure draft
mail spool budget budget report notes notes draft review budget

--===============9193482848049000439==
